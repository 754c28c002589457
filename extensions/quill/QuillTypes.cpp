/*
 * Implements the values a script program is built from and runs on. A builder gets a block from
 * its program and appends calls to it; each call node starts as a copy of a definition found
 * through the engine and keeps a link back to it for the prototype. At run time Call hands the
 * node itself to the built-in as result variable, and variable names resolve from the running
 * block outwards. The links from block to program, to parent block and to definition are plain
 * pointers that own nothing.
 */
#include "extensions/quill/QuillTypes.h"

#include <mutex>
#include <vector>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarFactory.h"
#include "extensions/quill/QuillEngine.h"

namespace vorn {

namespace {

// Indexed by QuillTokenType, so the order must match the enum: kind 8, QTT_optr_assign, gives
// "optr_assign". A string left out would shift the names after it and leave a null pointer in the
// last slot.
constexpr const char* kTokenTypeNames[QTT_count] = {
    "null",        "type",       "name",        "func",        "membername", "memberfunc", "optr",     "optr_dot",
    "optr_assign", "optr_minus", "optr_negate", "optr_amp",    "lit_void",   "lit_bool",   "lit_char", "lit_num",
    "lit_int",     "lit_float",  "lit_str",     "comma",       "colon",      "semicolon",  "space",    "newline",
    "bra",         "bra_close",  "paren",       "paren_close", "block"};

// How deep the parent chain of a block is followed; a chain never loops
// in a program, but a wrong link must not hang the run.
constexpr int kMaxBlockDepth = 1000;

}  // namespace

// ---- CQuillToken ----

bool CQuillToken::GetTokenTypeName(std::string& out) const {
  out.clear();
  // kind is a plain integer that can hold a value outside the enum; 28 still gives "block", 29
  // (QTT_count) is refused before it indexes the table.
  if (kind < 0 || kind >= QTT_count) {
    ReportError("CQuillToken::GetTokenTypeName error:\r\n - unrecognised token type");
    return false;
  }
  out = kTokenTypeNames[kind];
  return true;
}

bool CQuillToken::CopyTo(CQuillToken* target) const {
  if (!target) return false;
  if (target == this) return true;
  target->text = text;
  target->kind = kind;
  return target->subTokens.CopyList(&subTokens);
}

// ---- CQuillFunc ----

bool CQuillFunc::Create(QuillFuncProc entry, VarTypeID returnType, const CVarList* proto) {
  // Cleared first and set again only after every step succeeded, so a node whose Create failed has
  // no entry and Call refuses it.
  m_entry = nullptr;
  m_returnType = 0;
  Reset();
  m_args.DeleteAll();
  if (!entry) {
    ReportError("CQuillFunc::Create error:\r\n - invalid function pointer");
    return false;
  }
  if (!proto) {
    ReportError("CQuillFunc::Create error:\r\n - invalid ArgList pointer");
    return false;
  }
  if (!CVar::Create(returnType, nullptr)) {
    ReportError("CQuillFunc::Create error:\r\n - error creating rval");
    return false;
  }
  if (!m_args.CopyList(proto)) {
    ReportError("CQuillFunc::Create error:\r\n - error copying arglist");
    return false;
  }
  m_entry = entry;
  m_returnType = returnType;
  return true;
}

bool CQuillFunc::InitByName(const char* name, const CQuillProgram* program) {
  if (!name) {
    ReportError("CQuillFunc::InitByName error:\r\n - invalid function name");
    return false;
  }
  CQuillFunc* def = nullptr;
  if (!CQuillEngine::GetFunctionPrototype(name, program, &def) || !def) {
    ReportError("CQuillFunc::InitByName error:\r\n - invalid function name");
    return false;
  }
  if (!def->CopyTo(this)) {
    ReportError("CQuillFunc::InitByName error:\r\n - cannot copy func data");
    return false;
  }
  // Must follow CopyTo, which copies the definition's own link, null for a definition. The node's
  // arguments are now its own copy for the builder to fill, while GetPrototype reads the untouched
  // originals.
  m_definition = def;  // definitions live until exit
  return true;
}

bool CQuillFunc::Call(CVarList* args, CQuillBlock* block) {
  if (!m_entry) {
    ReportError("CQuillFunc::Call error:\r\n - invalid function handle");
    return false;
  }
  // The node is reused on each run and a built-in may have left another type in it; the entry
  // expects a result variable of the declared type.
  if (!IsType(m_returnType)) {
    Reset();
    if (!CVar::Create(m_returnType, nullptr)) {
      ReportError("CQuillFunc::Call error:\r\n - could not create return var");
      return false;
    }
  }
  // The node is its own result variable, so the value stays readable in it after the call until
  // the next run overwrites it.
  if (!m_entry(this, args, block)) {
    ReportError("CQuillFunc::Call error:\r\n - function returned an error");
    return false;
  }
  return true;
}

bool CQuillFunc::CopyTo(CQuillFunc* target) const {
  if (!target) return false;
  if (target == this) return true;
  target->m_returnType = m_returnType;
  target->m_entry = m_entry;
  // Kept, so that a copied node still conforms to its prototype.
  target->m_definition = m_definition;
  bool ok = true;
  if (IsCreated())
    ok = CVar::CopyTo(static_cast<CVar*>(target));
  else
    target->Reset();
  // The copy stands left of && so that the arguments are copied even when copying the result
  // variable failed.
  return target->m_args.CopyList(&m_args) && ok;
}

// ---- CQuillBlock ----

bool CQuillBlock::AddFuncCall(const char* name, CQuillFunc** ppCall) {
  if (ppCall) *ppCall = nullptr;
  CVar* item = nullptr;
  if (!m_statements.Create(VarID_QuillFunc, nullptr, &item) || !item) {
    ReportError("CQuillBlock::AddFuncCall error:\r\n - cannot create function");
    return false;
  }
  CQuillFunc* call = item->As<CQuillFunc>();
  if (!call) {
    m_statements.DeleteItemI(m_statements.FindVar(item));
    ReportError("CQuillBlock::AddFuncCall error:\r\n - cannot get function data");
    return false;
  }
  if (!call->InitByName(name, m_program)) {
    // Taken out again, since a statement without an entry would make every later run of the block
    // fail at this point.
    m_statements.DeleteItemI(m_statements.FindVar(item));
    ReportError("CQuillBlock::AddFuncCall error:\r\n - cannot initialise function");
    return false;
  }
  if (ppCall) *ppCall = call;
  return true;
}

bool CQuillBlock::FindVar(const char* name, CVar** ppVar) const {
  if (ppVar) *ppVar = nullptr;
  if (!name || !*name) return false;
  // This block, then the blocks that ran it, each by its own variables;
  // then the programs' globals from the outermost block inwards.
  std::vector<const CQuillBlock*> chain;
  // Innermost block first. Beyond 1000 links the outer blocks are ignored, so a looped chain ends
  // in a miss instead of an endless walk.
  for (const CQuillBlock* b = this; b && int(chain.size()) < kMaxBlockDepth; b = b->m_parentBlock) chain.push_back(b);
  CVar* found = nullptr;
  for (const CQuillBlock* b : chain) {
    if ((found = b->Find(name))) break;
  }
  // Reached only when no block has the variable. If block A runs block B of another program and
  // both programs have a global x, B sees the x of A's program.
  for (auto it = chain.rbegin(); !found && it != chain.rend(); ++it) {
    if ((*it)->m_program) found = (*it)->m_program->GetGlobals()->Find(name);
  }
  if (ppVar) *ppVar = found;
  return found != nullptr;
}

// The target keeps its own program link, so a copy looks up globals in the program it was placed
// in. Clear has to come first because it also resets the parent link set at the end.
bool CQuillBlock::CopyTo(CQuillBlock* target) const {
  if (!target) return false;
  if (target == this) return true;
  target->Clear();
  const bool vars = target->CopyList(this);
  const bool statements = target->m_statements.CopyList(&m_statements);
  target->m_parentBlock = m_parentBlock;
  return vars && statements;
}

// The program link survives, so a cleared block can be filled again with AddFuncCall.
void CQuillBlock::Clear() {
  DeleteAll();
  m_statements.DeleteAll();
  m_parentBlock = nullptr;
}

// ---- CQuillProgram ----

CQuillProgram::~CQuillProgram() { Clear(true); }

bool CQuillProgram::GetBlock(const char* name, CQuillBlock** ppBlock) const {
  if (ppBlock) *ppBlock = nullptr;
  if (!name || !*name) return false;
  CQuillBlock* block = m_blocks.FindData<CQuillBlock>(name);
  if (ppBlock) *ppBlock = block;
  return block != nullptr;
}

bool CQuillProgram::CreateBlock(const char* name, CQuillBlock** ppBlock) {
  if (ppBlock) *ppBlock = nullptr;
  CVar* item = nullptr;
  CQuillBlock* block = nullptr;
  // A name in use is refused here, before the list would report it too.
  if (!name || !*name || m_blocks.ItemExistsA(name) || !m_blocks.Create(VarID_QuillBlock, name, &item) ||
      !(block = item->As<CQuillBlock>())) {
    ReportError("CQuillProgram::CreateBlock error:\r\n - cannot create block");
    return false;
  }
  // Without this link AddFuncCall has no units to resolve a plain name with, and FindVar skips the
  // globals. The program owns the block, so the pointer stays valid while the block is in its
  // list.
  block->SetProgram(this);
  if (ppBlock) *ppBlock = block;
  return true;
}

bool CQuillProgram::GetOrCreateBlock(const char* name, CQuillBlock** ppBlock) {
  // GetBlock misses silently, so only a failed creation reports; an empty name fails both and
  // gives two messages.
  if (GetBlock(name, ppBlock) || CreateBlock(name, ppBlock)) return true;
  ReportError("CQuillProgram::GetOrCreateBlock error:\r\n - cannot neither get nor create block");
  return false;
}

// With units false the program loses its blocks and globals but can be rebuilt with the same
// lookup of plain function names.
void CQuillProgram::Clear(bool units) {
  m_globals.DeleteAll();
  m_blocks.DeleteAll();
  if (units) m_units.DeleteAll();
}

// ---- Types ----

bool RegisterQuillTypes() {
  // Later calls return the first outcome, a failure included; registration is not tried again.
  static std::once_flag once;
  static bool result = false;
  std::call_once(once, [] {
    VarTypeHooks token = VarTypeHooksWithCopyTo<CQuillToken>();
    token.format = [](const void* data, std::string& out, bool) {
      const auto* t = static_cast<const CQuillToken*>(data);
      std::string kindName;
      if (!t->GetTokenTypeName(kindName)) return false;
      // A token with text abc and kind 2 is shown as 'abc' (name).
      out = StrFormat("'%s' (%s)", t->text.c_str(), kindName.c_str());
      return true;
    };
    // The chain stops at the first type refused. The program is registered without a copy hook
    // because its copy operations are deleted.
    result = VARFAC_RegisterType(VarID_QuillProgram, nullptr, VarTypeHooksFor<CQuillProgram>()) &&
             VARFAC_RegisterType(VarID_QuillBlock, nullptr, VarTypeHooksWithCopyTo<CQuillBlock>()) &&
             VARFAC_RegisterType(VarID_QuillFunc, nullptr, VarTypeHooksWithCopyTo<CQuillFunc>()) &&
             VARFAC_RegisterType(VarID_QuillToken, nullptr, token);
  });
  return result;
}

}  // namespace vorn
