#pragma once
// A compiled Quenta script is a tree of code blocks. The blocks are native
// structures; what they hold for called functions stays in host variables
// of the run's temporary list (CqScript): declared variables (a block's
// Stack list), literal values, each call's copy of the function's argument
// prototype and its result, so that a function handed a varref or a handle
// reaches them like any host variable.
//
// A block's result is the variable that holds it: a call's own result, or
// the result of the child that ran last. It is named, not copied, on its way
// up: the value is the same, since a child's result changes only when the
// child runs again, and then its parent takes it anew. A call's prototype
// copy and result are made on its first execution.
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
  // The variable holding the block's result; null while it is void.
  QevHVar Result() const { return m_result; }
  // Items of the argument prototype (calls only).
  int PrototypeCount() const { return m_protoTypes ? static_cast<int>(m_protoTypes->size()) : 0; }
  int32_t PrototypeType(int index) const { return (*m_protoTypes)[size_t(index)]; }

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
  // The call's prototype copy and result variable, made once.
  bool PrepareCall();
  // The variable an argument stands for now (a nested command runs here).
  bool ArgSource(const SArgRecord& arg, QevHVar& src);
  bool PrepareArg(QevHVar dest, int32_t destType, const SArgRecord& arg, int index);
  bool ConvertArg(QevHVar dest, int32_t destType, QevHVar src, int index);
  // Whether return or assert stopped the run (logged as the Part's note).
  bool Stopped(const char* op) const;
  // The run stops between statements once its calculation was aborted.
  bool Cancelled() const;

  CqScript& m_script;
  CqCodeBlock* m_parent;
  int m_opCode;
  int m_lineNo;
  QevHVar m_stack = nullptr;
  QevHVar m_result = nullptr;
  QevHVar m_hFunc = nullptr;
  QevHVar m_proto = nullptr;
  QevHVar m_callRval = nullptr;   // the called function's result, reused
  QevHVar m_condition = nullptr;  // the temporary bool of a condition
  int32_t m_returnType = 0;
  std::vector<QevHVar> m_protoItems;
  const std::vector<int32_t>* m_protoTypes = nullptr;  // the script's copy per function
  std::vector<std::unique_ptr<CqCodeBlock>> m_children;
  std::vector<SArgRecord> m_args;
};

}  // namespace vorn::quenta
