/*
 * Runs a script as a tree of blocks. Execute picks a procedure by opcode; a call fills the
 * function's argument list through ArgSource and ConvertArg, which may first run child blocks for
 * nested commands, then has the host execute it. Results travel upward as variable handles in
 * m_result, not as copies. The abort and return flags of the script end the blocks early but count
 * as success, while a cancelled calculation makes them return false up to the root. Temporary
 * variables are made on first use and kept for later passes.
 */
#include "plugins/Quenta/QuentaCodeBlock.h"

#include "plugins/Quenta/QuentaCast.h"
#include "plugins/api/PluginTypes.h"

namespace vorn::quenta {

namespace {

// Loops on the calculation thread ask whether their job is still wanted
// once per this many passes of all the run's loops together, so that nested
// short loops ask as often as one long loop.
constexpr unsigned kCalcPollPasses = 256;

// Raises the error through ReportError, where BlockLog only writes to the log. A caller further up
// can thus add its step to the trace without a second report. Both return false, to end a return
// expression.
bool BlockFail(const char* op, const char* reason) {
  g_ExtAPI.ReportError((std::string("CqCodeBlock::") + op + " error:\r\n - " + reason).c_str());
  return false;
}
bool BlockLog(const char* op, const char* reason) {
  g_ExtAPI.WriteToLog((std::string("CqCodeBlock::") + op + " error:\r\n - " + reason).c_str());
  return false;
}
void Note(const char* op, const char* note) {
  g_ExtAPI.WriteToLog((std::string("CqCodeBlock::") + op + ": " + note).c_str());
}

}  // namespace

// The parent is a plain pointer: the parent owns its children and so outlives them.
CqCodeBlock::CqCodeBlock(CqScript& script, CqCodeBlock* parent, int opCode, int line)
    : m_script(script), m_parent(parent), m_opCode(opCode), m_lineNo(line) {}

std::unique_ptr<CqCodeBlock> CqCodeBlock::CreateMain(CqScript& script) {
  std::unique_ptr<CqCodeBlock> main(new CqCodeBlock(script, nullptr, QOP_BLOCK, 0));
  if (!main->Init(nullptr)) {
    BlockFail("CreateMain", "call to Create failed");
    return nullptr;
  }
  return main;
}

// Blocks without a function, such as the main block, have nothing to look up. For the others the
// types are fetched while the tree is built; the argument list itself waits for PrepareCall.
bool CqCodeBlock::Init(QevHVar hFunc) {
  m_hFunc = hFunc;
  if (!hFunc) return true;
  m_protoTypes = m_script.PrototypeTypes(hFunc);
  if (!m_protoTypes) return BlockFail("Create", "cannot get function arg prototype");
  m_returnType = g_ExtAPI.qevfunc_GetReturnTypeID(hFunc);
  return true;
}

// Builds the argument list, the handles of its items and the return variable at the first call.
// Later runs of the same block, as in a loop, fill the same variables again.
bool CqCodeBlock::PrepareCall() {
  if (m_proto) return true;
  QevHVar proto = m_script.NewTemp(QEV_TYPE_VARLIST);
  if (!proto || !g_ExtAPI.qevfunc_GetArgListPrototype(m_hFunc, proto))
    return BlockFail("ExecuteFunc", "cannot attach arg prototype list");
  const int32_t count = g_ExtAPI.list_nItems(proto);
  // ExecuteFunc uses one index for the items and for the prototype types, so both must have the
  // same length.
  if (count != PrototypeCount()) return BlockFail("ExecuteFunc", "invalid arg prototype list");
  for (int32_t i = 0; i < count; ++i) {
    QevHVar item = g_ExtAPI.list_GetItemI(proto, i);
    if (!item) return BlockFail("ExecuteFunc", "cannot get argument handle");
    m_protoItems.push_back(item);
  }
  if (!(m_callRval = m_script.NewTemp(m_returnType))) return BlockLog("ExecuteFunc", "cannot create temp rval");
  m_proto = proto;
  return true;
}

// The returned pointer stays valid when more children are added, because the vector moves the
// owning pointers and not the blocks. A child that cannot be initialised is not added.
CqCodeBlock* CqCodeBlock::NewChild(int opCode, int line, QevHVar hFunc) {
  std::unique_ptr<CqCodeBlock> child(new CqCodeBlock(m_script, this, opCode, line));
  if (!child->Init(hFunc)) {
    BlockFail("GetChild", "cannot create child");
    return nullptr;
  }
  m_children.push_back(std::move(child));
  return m_children.back().get();
}

CqCodeBlock* CqCodeBlock::GetChild(int index) const {
  return index >= 0 && index < GetChildCount() ? m_children[size_t(index)].get() : nullptr;
}

// Created on first demand; until then FindInStack treats the missing list as empty.
QevHVar CqCodeBlock::GetStack() {
  if (!m_stack) m_stack = m_script.NewTemp(QEV_TYPE_VARLIST);
  return m_stack;
}

QevHVar CqCodeBlock::FindInStack(const std::string& name) const {
  return m_stack && !name.empty() ? g_ExtAPI.list_GetItemA(m_stack, name.c_str()) : nullptr;
}

// Searches from this block outward, then the extern variables, then the host's own. The first hit
// wins, so an inner variable hides an outer one of the same name.
QevHVar CqCodeBlock::FindVar(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (const CqCodeBlock* block = this; block; block = block->m_parent)
    if (QevHVar h = block->FindInStack(name)) return h;
  if (m_script.externVars)
    if (QevHVar h = g_ExtAPI.list_GetItemA(m_script.externVars, name.c_str())) return h;
  return g_ExtAPI.var_GetVar(name.c_str());
}

// Callers return true when this is set: an abort or return ends the run of blocks but is no
// failure.
bool CqCodeBlock::Stopped(const char* op) const {
  if (m_script.abortFlag)
    Note(op, "abort flag set");
  else if (m_script.returnFlag)
    Note(op, "return flag set");
  return m_script.abortFlag || m_script.returnFlag;
}

// Unlike Stopped this leads to a false result, and it applies only to runs that poll the
// calculation.
bool CqCodeBlock::Cancelled() const {
  const SRunContext& context = RunContext();
  return context.pollCalc && context.cancelled;
}

bool CqCodeBlock::Execute() {
  // Nested blocks overwrite this line in turn, which is why the error reports below pass m_lineNo
  // instead.
  m_script.curLine = m_lineNo;
  switch (m_opCode) {
    case QOP_BLOCK: return ExecuteChildren() || BlockLog("Execute", "call to ExecuteChildren failed");
    case QOP_CALL:
    case QOP_INTRINSIC: return ExecuteFunc() || BlockLog("Execute", "call to ExecuteFunc failed");
    case QOP_DOWHILE: return ExecuteDoWhile() || BlockLog("Execute", "call to ExecuteDoWhile failed");
    case QOP_IF: return ExecuteIf() || BlockLog("Execute", "call to ExecuteIf failed");
    // Clauses of an if end up here as well when executed directly; ExecuteIf evaluates them itself
    // and runs only their bodies.
    default: return BlockFail("Execute", "unsupported opcode");
  }
}

bool CqCodeBlock::ExecuteChildBlock(int index) {
  CqCodeBlock* child = GetChild(index);
  if (!child) return BlockFail("ExecuteChildBlock", "cannot get child block");
  if (!child->Execute()) return BlockLog("ExecuteChildBlock", "call to child block Execute failed");
  // After a stop the result of the child is not taken over, and m_result keeps its former handle.
  if (Stopped("ExecuteChildBlock")) return true;
  m_result = child->m_result;
  return true;
}

bool CqCodeBlock::ExecuteChildren() {
  for (int i = 0; i < GetChildCount(); ++i) {
    // Tested before each child, so that no further command starts once a loop deeper down has
    // noticed the cancel.
    if (Cancelled()) return false;
    if (!ExecuteChildBlock(i)) return BlockLog("ExecuteChildren", "call to ExecuteChildBlock failed");
    if (Stopped("ExecuteChildren")) return true;
  }
  return true;
}

// Works on the block it is called for: a loop evaluates its own condition, while ExecuteIf calls
// this on each clause it tries. The opcode only selects the name used in messages.
bool CqCodeBlock::EvalCondition(bool& value) {
  const char* scope = m_opCode == QOP_DOWHILE ? "ExecuteDoWhile" : "ExecuteIf";
  if (m_args.empty()) return BlockFail(scope, "cannot get arg container");
  QevHVar src = nullptr;
  if (!ArgSource(m_args[0], src)) return false;
  // A bool is read where it stands; anything else is converted first.
  if (g_ExtAPI.var_GetTypeID(src) != QEV_TYPE_BOOL) {
    // The converted bool gets a variable of its own, made once and reused in each pass. A number
    // is true unless it is zero, so 0.5 gives true.
    if (!m_condition && !(m_condition = m_script.NewTemp(QEV_TYPE_BOOL)))
      return BlockFail(scope, "cannot create temp bool");
    if (!ConvertArg(m_condition, QEV_TYPE_BOOL, src, 0)) return false;
    src = m_condition;
  }
  return g_ExtAPI.var_GetValueEx(src, QEV_TYPE_BOOL, &value) || BlockFail(scope, "cannot get arg value");
}

// The body is child 0 and runs before the first test, so at least once. A condition that is itself
// a command therefore has to sit at another child index.
bool CqCodeBlock::ExecuteDoWhile() {
  if (!GetChild(0)) return BlockFail("ExecuteDoWhile", "cannot get child block");
  SRunContext& context = RunContext();
  for (;;) {
    if (!ExecuteChildBlock(0)) return BlockLog("ExecuteDoWhile", "call to ExecuteChildBlock failed");
    // Comes before the condition, so a return inside the body does not evaluate it once more.
    if (Stopped("ExecuteDoWhile")) return true;
    bool again = false;
    if (!EvalCondition(again)) return BlockLog("ExecuteDoWhile", "call to PrepareArg failed");
    if (!again) return true;
    // The body or the condition may contain a loop that has already set the flag.
    if (context.pollCalc && context.cancelled) return false;
    // The order of the tests matters: passes are counted only when polling is on, and
    // CalcStillBusy is asked only at pass 256, 512 and so on. The counter lives in the run context
    // and is not reset here.
    if (context.pollCalc && ++context.loopPasses % kCalcPollPasses == 0 && !CalcStillBusy()) {
      g_ExtAPI.WriteToLog("Quenta::RunScript2 notification:\r\n - calculation aborted by user");
      // The flag in the context is the one Cancelled reads, so the enclosing blocks start nothing
      // more while the false result travels up.
      context.cancelled = m_script.cancelled = true;
      return false;
    }
  }
}

// The children are the clauses in order. The first one whose condition holds runs its body and
// ends the search; if none holds, the block succeeds and m_result stays as it was.
bool CqCodeBlock::ExecuteIf() {
  for (int i = 0; i < GetChildCount(); ++i) {
    CqCodeBlock* clause = GetChild(i);
    if (!clause) return BlockFail("ExecuteIf", "cannot get child block");
    // An else clause has no condition and runs as soon as it is reached, so clauses behind it
    // would not be tried.
    bool run = clause->m_opCode == QOP_ELSECLAUSE;
    if (!run && !clause->EvalCondition(run)) return BlockFail("ExecuteIf", "call to PrepareArg failed");
    if (run) {
      CqCodeBlock* body = clause->GetChild(0);
      if (!body) return BlockFail("ExecuteIf", "cannot get child block inner code");
      if (!body->Execute()) return BlockLog("ExecuteIf", "execute failed in inner code block");
      m_result = body->m_result;
      return true;
    }
    // Evaluating a condition can run a command, and that command may set a flag even though the
    // condition came out false.
    if (Stopped("ExecuteIf")) return true;
  }
  return true;
}

bool CqCodeBlock::ExecuteFunc() {
  if (!m_hFunc) return BlockFail("ExecuteFunc", "invalid func handle");
  if (!PrepareCall()) return false;
  size_t first = 0;
  // An intrinsic gets the script object as a hidden first argument. The script's own arguments
  // shift by one: with three prototype items, items 1 and 2 take arguments 0 and 1.
  if (m_opCode == QOP_INTRINSIC) {
    CqScript* self = &m_script;
    if (m_protoItems.empty() || !g_ExtAPI.var_SetValueEx(m_protoItems[0], QEV_TYPE_VOIDPTR, &self))
      return BlockFail("ExecuteFunc", "cannot set intrinsic script handle");
    first = 1;
  }
  for (size_t j = first; j < m_protoItems.size(); ++j) {
    const size_t i = j - first;
    if (i >= m_args.size()) return BlockFail("ExecuteFunc", "cannot get ArgCode");
    // Arguments are prepared from left to right, and a nested command runs here, before the
    // function itself.
    if (!PrepareArg(m_protoItems[j], (*m_protoTypes)[j], m_args[i], int(i)))
      return BlockLog("ExecuteFunc", "call to PrepareArg failed");
  }
  if (!g_ExtAPI.qevfunc_Execute2(m_hFunc, m_proto, &m_callRval))
    return BlockLog("ExecuteFunc", "call to qevfunc_Execute2 failed");
  // A variant return value is replaced by its inner variable, so the user of the result sees the
  // real type. Either way m_result refers to this block's own return variable, which the next run
  // of the block fills again.
  if (g_ExtAPI.var_GetTypeID(m_callRval) == QEV_TYPE_VARIANT) {
    QevHVar inner = g_ExtAPI.var_GetDataPtr(m_callRval);
    if (!inner) return BlockFail("ExecuteFunc", "call to GetData failed for rval (variant case)");
    m_result = inner;
  } else {
    m_result = m_callRval;
  }
  return true;
}

// Finds the variable an argument stands for without copying it. Only a nested command has to be
// run for that.
bool CqCodeBlock::ArgSource(const SArgRecord& arg, QevHVar& src) {
  src = nullptr;
  switch (arg.code) {
    case QARG_VAR:
    case QARG_LITERAL: src = arg.handle; break;
    case QARG_BLOCK: {
      CqCodeBlock* child = GetChild(arg.child);
      if (!child) return BlockFail("PrepareArg", "cannot get child block");
      if (!child->Execute()) {
        m_script.ReportError("Error encountered when preparing argument list.", m_lineNo);
        return false;
      }
      src = child->m_result;
      // A command without a value stands for a void variable.
      if (!src && !(src = child->m_callRval)) return BlockFail("PrepareArg", "invalid var handle");
      break;
    }
    case QARG_DEREF:
      // The argument is a variable that holds a handle; the handle inside it becomes the source.
      if (!g_ExtAPI.var_GetValueEx(arg.handle, QEV_TYPE_HVAR, &src))
        return BlockFail("PrepareArg", "cannot get dereferenced variable");
      if (!src) {
        m_script.ReportError("Cannot dereference null pointer.", m_lineNo);
        return false;
      }
      // A stored handle can outlive its variable, so it is checked before anything reads through
      // it.
      if (m_script.IsDeleted(src)) {
        m_script.ReportError("invalid variable handle", m_lineNo);
        return false;
      }
      break;
    default: return BlockFail("PrepareArg", "unsupported arg code");
  }
  return src || BlockFail("PrepareArg", "invalid var handle");
}

// EvalCondition calls the two halves separately, because it can use a bool source without
// converting it.
bool CqCodeBlock::PrepareArg(QevHVar dest, int32_t destType, const SArgRecord& arg, int index) {
  QevHVar src = nullptr;
  return ArgSource(arg, src) && ConvertArg(dest, destType, src, index);
}

// The order of the cases matters. References and variants as destination come first, since they
// take a source of whatever type; then equal types are copied, and only what remains is unwrapped
// and cast.
bool CqCodeBlock::ConvertArg(QevHVar dest, int32_t destType, QevHVar src, int index) {
  int32_t srcType = g_ExtAPI.var_GetTypeID(src);
  // The parameter is bound to the source variable itself, so the function works on the original. A
  // source that is already a reference goes on to the equal-type copy below.
  if (destType == QEV_TYPE_VARREF && srcType != QEV_TYPE_VARREF) {
    return g_ExtAPI.var_SetValueEx(dest, QEV_TYPE_VARREF, &src) ||
           BlockFail("PrepareArg", "call to SetValue failed for varref");
  }
  if (destType == QEV_TYPE_VARIANT) {
    // Variant to variant copies the inner value: the same copy, without
    // making the inner variable anew.
    if (srcType == QEV_TYPE_VARIANT) {
      QevHVar value = g_ExtAPI.var_GetDataPtr(src);
      if (!value) return BlockFail("PrepareArg", "call to GetData failed for variant (2)");
      const int32_t valueType = g_ExtAPI.var_GetTypeID(value);
      if (!valueType)  // an empty variant: copied whole
        return g_ExtAPI.var_CopyValue(dest, src) || BlockFail("PrepareArg", "call to CopyValue failed");
      src = value;
      srcType = valueType;
    }
    QevHVar inner = g_ExtAPI.var_GetDataPtr(dest);
    if (!inner) return BlockFail("PrepareArg", "call to GetData failed for variant");
    // The inner variable is remade only when its type changes, so a call in a loop that passes the
    // same type each time reuses it.
    if (g_ExtAPI.var_GetTypeID(inner) != srcType && !g_ExtAPI.var_ReInit(inner, srcType))
      return BlockFail("PrepareArg", "call to ReInit failed for variant");
    // A void source has no value to copy; giving the inner variable its type is enough.
    return (srcType == QEV_TYPE_VOID || g_ExtAPI.var_CopyValue(inner, src)) ||
           BlockFail("PrepareArg", "call to CopyValue failed for variant");
  }
  if (srcType == destType) {
    return (srcType == QEV_TYPE_VOID || g_ExtAPI.var_CopyValue(dest, src)) ||
           BlockFail("PrepareArg", "call to CopyValue failed");
  }
  // Names the wrapper that was taken off, and stays null if there was none. It selects the copy
  // below and the wording of the final error.
  const char* via = nullptr;
  if (srcType == QEV_TYPE_VARIANT) {
    src = g_ExtAPI.var_GetDataPtr(src);
    if (!src) return BlockFail("PrepareArg", "call to GetData failed for variant (2)");
    via = "variant";
  } else if (srcType == QEV_TYPE_VARREF) {
    QevHVar target = nullptr;
    if (!g_ExtAPI.var_GetValueEx(src, QEV_TYPE_VARREF, &target) || !target)
      return BlockFail("PrepareArg", "call to GetValueEx failed for varref (2)");
    src = target;
    via = "varref";
  }
  const int32_t type = g_ExtAPI.var_GetTypeID(src);
  // Equal types are copied here and not cast, because the cast knows only scalar types and refuses
  // a char source for a char target.
  if (via && type == destType) {
    return g_ExtAPI.var_CopyValue(dest, src) ||
           BlockFail("PrepareArg", srcType == QEV_TYPE_VARIANT ? "call to CopyValue failed for variant (2)"
                                                               : "call to CopyValue failed for varref (2)");
  }
  // A reference may lead to a variant, which the cast unwraps itself. The cast logs its own
  // reason; the report below adds the script line and the two types. The index in it counts the
  // script's arguments from 0.
  if (QevVarCast(dest, destType, src)) return true;
  if (via)
    m_script.ReportError(
        Format("Cannot automatically cast from %s to %s via %s.", PluginTypeName(type), PluginTypeName(destType), via),
        m_lineNo);
  else
    m_script.ReportError(Format("Cannot automatically cast argument %d from %s to %s.", index, PluginTypeName(type),
                                PluginTypeName(destType)),
                         m_lineNo);
  return false;
}

}  // namespace vorn::quenta
