#pragma once
// CQuillEngine: runs operation-script programs built in memory (values of
// QuillTypes.h). Menu commands and the calculation wizard build a program
// of named calls of the engine's built-ins (QuillUnits.h), run its block
// "main" at once, and may hand one of its blocks to the calculation thread
// (the built-in Project.proj_RunThreadOp, job 2001).
//
// Storage: in the settings tree, never saved: "QuillScript.FuncDef.<unit>.
// <name>" holds one definition (type 42) per built-in, made by Init and
// read-only afterwards; "QuillScript.Scripts" (type 31) is the program
// list, one item of type 40 per program, named by the program (a dotted
// name makes nested lists). Programs deleted while one of their blocks is
// queued or running on the calculation thread are held by the engine
// (set aside, their names free at once) until that job ends or is dropped.
// Threads: a program is built and run on one thread (the UI thread); the
// evaluation takes no lock. The calculation thread runs a queued block and
// then frees the programs set aside for it. Lock order: m_setAsideLock,
// then the settings tree's lock; the tree's lock is held only to find or
// change items, never while a program runs or a report is made.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "extensions/quill/QuillTypes.h"

namespace vorn {

class CQuillEngine {
 public:
  CQuillEngine();
  ~CQuillEngine();
  CQuillEngine(const CQuillEngine&) = delete;
  CQuillEngine& operator=(const CQuillEngine&) = delete;

  // Start-up: registers the value types, defines the built-in units (Core,
  // Project, View, MemberFunc.map, Calc, Var), gets or creates the program
  // list, registers job 2001's step and installs this engine
  // (GetQuillEngine). True when the program list is available.
  bool Init();

  // ---- Definitions ----
  // Defines a built-in under its qualified name ("Core.GetVar"); a name in
  // use fails.
  static bool CreateFunc(const char* name, QuillFuncProc entry, VarTypeID returnType, const CVarList* proto);
  // The definition of a qualified name, or of a plain name through the
  // program's units in their order.
  static bool GetFunctionPrototype(const char* name, const CQuillProgram* program, CQuillFunc** ppDef);

  // ---- Programs (false without a message before Init) ----
  // An empty program with the units "Core", "Project", "View", "Calc",
  // "Var"; a name in use fails.
  bool CreateProgram(const char* name, CQuillProgram** ppProgram);
  bool GetProgram(const char* name, CQuillProgram** ppProgram);
  // True when the name is free afterwards. A program one of whose blocks
  // is queued or running on the calculation thread is set aside, not freed.
  bool DeleteProgram(const char* name);
  // Runs block "main"; with deleteAfter the program is deleted after the
  // run, whatever its result.
  bool ExecuteProgram(const char* name, bool deleteAfter);

  // ---- Evaluation (no engine state: the built-ins and job 2001 use them) ----
  // Runs a block's statements in order; the first failure ends the block.
  static bool ExecuteBlock(CQuillBlock* block, CQuillBlock* parent);
  // Evaluates the calls, lists and variants of a list into swap (emptied
  // first); *ppResult is the list itself when nothing needed evaluation.
  static bool ExecuteList(CVarList* list, CVarList* swap, CVarList** ppResult, CQuillBlock* block);
  // Evaluates the arguments, conforms them to the prototype, calls.
  static bool CallFunc(CQuillFunc* call, CQuillBlock* block);
  // CallFunc, then the call's result into target (a variant target takes
  // the result's type).
  static bool ExecuteFunc(CQuillFunc* call, CVar* target, CQuillBlock* block);

  // ---- Programs held for the calculation thread ----
  // How many deleted programs wait for their job to end.
  int GetSetAsideCount() const;
  // Frees the programs set aside whose blocks no "ThreadOps" entry names
  // any more (job 2001's end and drop call it).
  void FreeSetAside();

 private:
  // The program list; null before Init (caller holds the tree's lock).
  CVarList* ProgramList() const;
  // The program of that name (null when none); false when there is no
  // program list.
  bool FindProgram(const std::string& name, CQuillProgram** ppProgram) const;

  bool m_ready = false;
  mutable std::mutex m_setAsideLock;  // guards m_setAside
  std::vector<std::unique_ptr<CVar>> m_setAside;
};

// The installed engine (Init installs it; its destructor removes it); null
// when there is none.
CQuillEngine* GetQuillEngine();

// Job 2001's step and drop (QuillThreadOp.cpp), registered by Init.
bool RegisterQuillThreadOp();

}  // namespace vorn
