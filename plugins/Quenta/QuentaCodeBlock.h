#pragma once
// A compiled Quenta script is a tree of code blocks. The blocks are native
// structures; what they hold for called functions stays in host variables
// of the run's temporary list (CqScript): declared variables (a block's
// Stack list), literal values, each call's copy of the function's argument
// prototype, and each block's result value, so that a function handed a
// varref or a handle reaches them like any host variable.
//
// The tree is built by the compiler (QuentaCompiler.h), walked by Execute,
// and lives as long as its main block, which the run owns.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/Quenta/QuentaScript.h"

namespace vorn::quenta {

enum QuentaOpCode : int {
  QOP_BLOCK = 0,
  QOP_CALL = 1,
  QOP_INTRINSIC = 2,
  QOP_DOWHILE = 3,
  QOP_IF = 4,
  QOP_IFCLAUSE = 5,
  QOP_ELSEIFCLAUSE = 6,
  QOP_ELSECLAUSE = 7
};

enum QuentaArgCode : int { QARG_VAR = 0, QARG_LITERAL = 1, QARG_BLOCK = 2, QARG_DEREF = 3 };

// One argument: a variable bound at compile time, a stored literal, the
// index of a child block (a nested command), or a pointer variable.
struct SArgRecord {
  int code = QARG_VAR;
  QevHVar handle = nullptr;
  int child = -1;
};

class CqCodeBlock {
 public:
  // The main block of a run: a sequence at line 0.
  static std::unique_ptr<CqCodeBlock> CreateMain(CqScript& script);
  CqCodeBlock(const CqCodeBlock&) = delete;
  CqCodeBlock& operator=(const CqCodeBlock&) = delete;

  // Appends a child block; a call block gets a copy of the function's
  // prototype. Null after a report when the host refuses.
  CqCodeBlock* NewChild(int opCode, int line, QevHVar hFunc);
  CqCodeBlock* GetChild(int index) const;
  int GetChildCount() const { return static_cast<int>(m_children.size()); }

  void AddArg(int code, QevHVar handle) { m_args.push_back({code, handle, -1}); }
  void AddChildArg(int child) { m_args.push_back({QARG_BLOCK, nullptr, child}); }

  // The scope rule: this block's Stack, the enclosing blocks' Stacks, the
  // run's ExternVars, then the host's shared variables. Null when none.
  QevHVar FindVar(const std::string& name) const;
  // This block's Stack list, made on first use; null when refused.
  QevHVar GetStack();
  QevHVar FindInStack(const std::string& name) const;

  bool Execute();

  int OpCode() const { return m_opCode; }
  int LineNo() const { return m_lineNo; }
  CqScript& Script() const { return m_script; }
  QevHVar Rval() const { return m_rval; }
  // Items of the argument prototype (calls only).
  int PrototypeCount() const { return static_cast<int>(m_protoTypes.size()); }
  int32_t PrototypeType(int index) const { return m_protoTypes[size_t(index)]; }

 private:
  CqCodeBlock(CqScript& script, CqCodeBlock* parent, int opCode, int line);
  bool Init(QevHVar hFunc);

  bool ExecuteChildren();
  bool ExecuteChildBlock(int index);
  bool ExecuteDoWhile();
  bool ExecuteIf();
  bool ExecuteFunc();
  // Evaluates a bool condition (argument 0) into the block's temporary.
  bool EvalCondition(bool& value);
  bool PrepareArg(QevHVar dest, int32_t destType, const SArgRecord& arg, int index);
  // Copies a result into rval, re-typing it when needed.
  bool StoreRval(QevHVar src, const char* scope, const char* reinitReason, const char* copyReason);
  // The run stops between statements once its calculation was aborted.
  bool Cancelled() const;

  CqScript& m_script;
  CqCodeBlock* m_parent;
  int m_opCode;
  int m_lineNo;
  QevHVar m_stack = nullptr;
  QevHVar m_rval = nullptr;
  QevHVar m_hFunc = nullptr;
  QevHVar m_proto = nullptr;
  QevHVar m_callRval = nullptr;  // the called function's result, reused
  QevHVar m_condition = nullptr;  // the temporary bool of a condition
  int32_t m_returnType = 0;
  std::vector<QevHVar> m_protoItems;
  std::vector<int32_t> m_protoTypes;
  std::vector<std::unique_ptr<CqCodeBlock>> m_children;
  std::vector<SArgRecord> m_args;
};

}  // namespace vorn::quenta
