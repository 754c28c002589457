/*
 * Defines the script functions, keeps the programs and evaluates them, with both kept as items of
 * the shared settings tree. Init must succeed before programs can be made or found. ExecuteProgram
 * runs the block "main" through ExecuteBlock, which treats its statements as a list for
 * ExecuteList. From there evaluation is recursive: ExecuteList hands a call to ExecuteFunc, which
 * has CallFunc evaluate the call's arguments through ExecuteList again, fit them to the prototype
 * and make the call. A failure at one level returns false through the levels above, each adding
 * its own report.
 */
#include "extensions/quill/QuillEngine.h"

#include <atomic>
#include <memory>
#include <string>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarFactory.h"
#include "core/settings/SettingsTree.h"
#include "extensions/quill/QuillUnits.h"

namespace vorn {

namespace {

// Definitions lie below this path under their qualified name, so a function registered as
// "Calc.Abs" would be found at QuillScript.FuncDef.Calc.Abs.
constexpr const char* kFuncDefPath = "QuillScript.FuncDef";
constexpr const char* kScriptsPath = "QuillScript.Scripts";
// A program's units, searched in this order for a plain function name.
constexpr const char* kProgramUnits[] = {"Core", "Project", "View", "Calc", "Var"};

std::atomic<CQuillEngine*> g_engine{nullptr};

// The definition at a path of the tree (caller holds its lock).
CQuillFunc* FindDefinition(CVarList& tree, const std::string& path) { return tree.FindData<CQuillFunc>(path.c_str()); }

// A list counts because a call may sit at some depth in it, a variant because it may hold one.
// Either may turn out to need no call and is then just copied.
bool NeedsEvaluation(VarTypeID type) {
  return type == VarID_variant || type == VarID_varlist || type == VarID_QuillFunc;
}

}  // namespace

// Gives the engine whose Init last ran to its end; null before that and after that engine is
// destroyed.
CQuillEngine* GetQuillEngine() { return g_engine.load(); }

CQuillEngine::CQuillEngine() { RegisterQuillTypes(); }

CQuillEngine::~CQuillEngine() {
  CQuillEngine* self = this;
  // Clears the pointer only if it still names this engine, so destroying one engine does not
  // unregister another that was published later.
  g_engine.compare_exchange_strong(self, nullptr);
}

// Once it has succeeded, further calls return at once. ProgramList gives null until m_ready is
// set, so the program methods depend on this call.
bool CQuillEngine::Init() {
  if (m_ready) return true;
  RegisterQuillTypes();
  qfunc_core_Register();
  qfunc_proj_Register();
  qfunc_view_Register();
  qfunc_map_Register();
  qfunc_calc_Register();
  qfunc_var_Register();
  bool ready = false;
  WithSettingsTree([&](CVarList& tree) { ready = GetOrCreateTreeItem(tree, kScriptsPath, VarID_varlist) != nullptr; });
  // Set before the engine is published, so a thread that gets the pointer from GetQuillEngine also
  // sees this value.
  m_ready = ready;
  RegisterQuillThreadOp();
  g_engine.store(this);
  return ready;
}

// Takes no lock itself: CreateProgram and FindProgram call it inside WithSettingsTree.
CVarList* CQuillEngine::ProgramList() const {
  if (!m_ready) return nullptr;
  CSettingsTree* tree = GetSettingsTree();
  return tree ? tree->AppVarList.FindData<CVarList>(kScriptsPath) : nullptr;
}

// ---- Definitions ----

bool CQuillEngine::CreateFunc(const char* name, QuillFuncProc entry, VarTypeID returnType, const CVarList* proto) {
  const std::string qualified = name ? name : "";
  const std::string path = std::string(kFuncDefPath) + "." + qualified;
  CQuillFunc* def = nullptr;
  WithSettingsTree([&](CVarList& tree) {
    // An existing definition is never replaced: def stays null for an empty or duplicate name,
    // which is reported below.
    if (qualified.empty() || tree.Find(path)) return;
    if (CVar* item = GetOrCreateTreeItem(tree, path.c_str(), VarID_QuillFunc)) def = item->As<CQuillFunc>();
  });
  if (!def) {
    ReportErrorF("CQuillEngine::CreateFunc error:\r\n - cannot create function instance for '%s'", qualified.c_str());
    return false;
  }
  // The definition is not yet in use: nothing else reads it while it is made.
  if (!def->Create(entry, returnType, proto)) {
    // Removes the half-made item; left in place, it would be found as a definition and would block
    // a second attempt under the same name.
    WithSettingsTree([&](CVarList& tree) { tree.DeleteItemA(path); });
    ReportErrorF("CQuillEngine::CreateFunc error:\r\n - cannot create function '%s'", qualified.c_str());
    return false;
  }
  return true;
}

// Tries the name as given first, so a qualified name needs no program. Otherwise the program's
// units are tried in order and the first match wins: "Abs" is looked up as Core.Abs, then
// Project.Abs, and so on. The result is the definition in the tree, not a copy.
bool CQuillEngine::GetFunctionPrototype(const char* name, const CQuillProgram* program, CQuillFunc** ppDef) {
  if (ppDef) *ppDef = nullptr;
  const std::string plain = name ? name : "";
  CQuillFunc* def = nullptr;
  bool unitUnreadable = false;
  WithSettingsTree([&](CVarList& tree) {
    def = FindDefinition(tree, std::string(kFuncDefPath) + "." + plain);
    if (def || !program) return;
    const CVarList* units = program->GetUnits();
    for (int i = 0; i < units->GetCount() && !def; ++i) {
      std::string unit;
      if (units->GetItemTypeI(i) != VarID_string || !units->GetItemValueI(i, VarID_string, &unit)) {
        // An entry that is not a readable string ends the search as an error, though only if no
        // earlier unit had the function.
        unitUnreadable = true;
        return;
      }
      if (unit.empty()) continue;
      def = FindDefinition(tree, std::string(kFuncDefPath) + "." + unit + "." + plain);
    }
  });
  if (unitUnreadable) {
    ReportError("CQuillEngine::GetFunctionPrototype error:\r\n - could not retrieve unit name");
    return false;
  }
  if (!def) {
    ReportErrorF("CQuillEngine::GetFunctionPrototype error:\r\n - function '%s' not found", plain.c_str());
    return false;
  }
  if (ppDef) *ppDef = def;
  return true;
}

// ---- Programs ----

bool CQuillEngine::CreateProgram(const char* name, CQuillProgram** ppProgram) {
  if (ppProgram) *ppProgram = nullptr;
  bool haveList = false;
  CQuillProgram* program = nullptr;
  WithSettingsTree([&](CVarList&) {
    CVarList* list = ProgramList();
    if (!list) return;
    haveList = true;
    // A null, empty or duplicate name leaves program null and is reported; a missing program list
    // gives false without a message.
    if (!name || !*name || list->Find(name)) return;
    if (CVar* item = GetOrCreateTreeItem(*list, name, VarID_QuillProgram)) program = item->As<CQuillProgram>();
  });
  if (!haveList) return false;
  if (!program) {
    ReportError("CQuillEngine::CreateProgram error:\r\n - cannot create program");
    return false;
  }
  for (const char* unit : kProgramUnits) program->GetUnits()->AddValueT<std::string>(nullptr, unit);
  if (ppProgram) *ppProgram = program;
  return true;
}

// The return value tells whether the program list exists, not whether the program was found; for
// that the caller must test *ppProgram. ppProgram itself must not be null.
bool CQuillEngine::FindProgram(const std::string& name, CQuillProgram** ppProgram) const {
  *ppProgram = nullptr;
  bool haveList = false;
  WithSettingsTree([&](CVarList&) {
    CVarList* list = ProgramList();
    if (!list) return;
    haveList = true;
    if (!name.empty()) *ppProgram = list->FindData<CQuillProgram>(name);
  });
  return haveList;
}

bool CQuillEngine::GetProgram(const char* name, CQuillProgram** ppProgram) {
  CQuillProgram* program = nullptr;
  FindProgram(name ? name : "", &program);
  if (ppProgram) *ppProgram = program;
  return program != nullptr;
}

bool CQuillEngine::ExecuteProgram(const char* name, bool deleteAfter) {
  const std::string programName = name ? name : "";
  WriteLogStrF("Executing program '%s'", programName.c_str());
  CQuillProgram* program = nullptr;
  if (!FindProgram(programName, &program)) return false;
  if (!program) {
    ReportError("CQuillEngine::ExecuteProgram error:\r\n - program not found");
    return false;
  }
  CQuillBlock* main = nullptr;
  if (!program->GetBlock("main", &main)) {
    ReportError("CQuillEngine::ExecuteProgram error:\r\n - 'main' not found");
    return false;
  }
  const bool ok = ExecuteBlock(main, nullptr);
  if (!ok) ReportErrorF("Program '%s' terminated following errors", programName.c_str());
  // Done whether or not the run succeeded. program and main must not be used after this point.
  if (deleteAfter) DeleteProgram(programName.c_str());
  return ok;
}

// ---- Evaluation ----

bool CQuillEngine::ExecuteBlock(CQuillBlock* block, CQuillBlock* parent) {
  if (!block) {
    ReportError("CQuillEngine::ExecuteBlock error:\r\n - NULL handle to block");
    return false;
  }
  // Set anew on each run, before the first statement; the main block of a program gets null.
  block->SetParent(parent);
  CVarList scratch;
  CVarList* results = nullptr;
  // The statements' results are dropped with scratch; only success or failure leaves the block.
  return ExecuteList(&block->GetStatements(), &scratch, &results, block);
}

// On success *ppResult is either list itself, when nothing in it needs evaluation, or swap with
// the evaluated items. The caller must keep both alive while using it and must not assume that it
// may change the result freely, as it can be the program's own list. An empty list succeeds as it
// is.
bool CQuillEngine::ExecuteList(CVarList* list, CVarList* swap, CVarList** ppResult, CQuillBlock* block) {
  const char* prefix = "CQuillEngine::ExecuteList error:\r\n - ";
  auto fail = [prefix](const std::string& reason) {
    ReportError(prefix + reason);
    return false;
  };
  if (!list) return fail("NULL handle to list");
  if (!swap) return fail("Invalid swap list");
  if (!ppResult) return fail("Invalid handle for return list pointer");
  swap->DeleteAll();
  const int count = list->GetCount();
  bool evaluate = false;
  for (int i = 0; i < count && !evaluate; ++i) {
    CVar* item = list->At(i);
    if (!item) return fail(StrFormat("cannot retrieve ittem %d", i));
    evaluate = NeedsEvaluation(item->GetType());
  }
  if (!evaluate) {
    *ppResult = list;
    return true;
  }
  // Runs a call into a new variable of the swap list named like the item.
  auto runCall = [&](CQuillFunc* call, const std::string& name, int i, const char* suffix) {
    if (!call) return fail(StrFormat("cannot retrieve data from argument %d%s", i, suffix));
    CVar* target = nullptr;
    if (!swap->Create(call->GetReturnType(), name.empty() ? nullptr : name.c_str(), &target) || !target)
      return fail(std::string("cannot create func return value") + suffix);
    if (!ExecuteFunc(call, target, block)) return fail(std::string("function execution failed") + suffix);
    return true;
  };
  // Items are evaluated from first to last, and each adds exactly one item to swap, even a void
  // call. Position i in the result therefore still matches position i of a prototype. The first
  // failure stops the loop, with the effects of earlier calls already done.
  for (int i = 0; i < count; ++i) {
    CVar* item = list->At(i);
    if (!item) return fail(StrFormat("cannot retrieve argument %d", i));
    const std::string& name = item->GetName();
    switch (item->GetType()) {
      case VarID_QuillFunc:
        if (!runCall(item->As<CQuillFunc>(), name, i, "")) return false;
        break;
      case VarID_varlist: {
        CVarList* nested = item->As<CVarList>();
        if (!nested) return fail(StrFormat("cannot retrieve data from argument %d", i));
        // The nested level needs a list of its own: ExecuteList empties its swap on entry, so
        // passing the outer one would lose the results gathered so far.
        CVarList scratch;
        CVarList* result = nullptr;
        if (!ExecuteList(nested, &scratch, &result, block)) return fail("list execution failed");
        CVarList* made = nullptr;
        if (!swap->CreateData(VarID_varlist, name.empty() ? nullptr : name.c_str(), &made) || !made)
          return fail("list execution failed (can't create return data)");
        // An evaluated level is handed over whole; an unchanged one copied.
        if (result == &scratch)
          made->MoveItemsFrom(&scratch);
        else if (!made->CopyList(result))
          return fail("list execution failed (can't copy return data)");
        break;
      }
      case VarID_variant: {
        CVar* inner = item->As<CVar>();
        if (!inner) return fail(StrFormat("cannot retrieve data from argument %d (var case)", i));
        // Only a call directly inside the variant is run; other contents, a list included, are
        // copied without evaluation.
        if (inner->IsType(VarID_QuillFunc)) {
          if (!runCall(inner->As<CQuillFunc>(), name, i, " (var case)")) return false;
        } else if (!swap->AddCopy(item)) {
          return fail(StrFormat("no copy operator exists for argument %d (var case)", i));
        }
        break;
      }
      default:
        if (!swap->AddCopy(item)) return fail(StrFormat("no copy operator exists for argument %d", i));
        break;
    }
  }
  *ppResult = swap;
  return true;
}

// CallFunc leaves the result in the call node itself, and this copies it into target. A void
// result needs no copy.
bool CQuillEngine::ExecuteFunc(CQuillFunc* call, CVar* target, CQuillBlock* block) {
  const char* prefix = "CQuillEngine::ExecuteFunc error:\r\n - ";
  if (!CallFunc(call, block)) return false;
  if (!target) {
    ReportError(std::string(prefix) + "invalid target");
    return false;
  }
  const VarTypeID type = call->GetType();
  if (type == 0) {
    ReportError(std::string(prefix) + "invalid function return value");
    return false;
  }
  if (type == VarID_void) return true;
  if (!target->IsType(type)) {
    // A target declared variant takes on the type actually returned. If such a call gives an int,
    // the item in the swap list becomes an int, and CallFunc wraps it again should the parameter
    // be a variant.
    if (target->IsType(VarID_variant)) {
      // ReInit keeps the name; the item stays in its list.
      CVar* parent = target->GetParentVar();
      const bool ok = target->ReInit(type);
      target->SetParent(parent);
      if (!ok) {
        ReportError(std::string(prefix) + "could not re-init return type");
        return false;
      }
    } else {
      ReportErrorF("CQuillEngine::ExecuteFunc error:\r\n - var return type mismatch (was '%s', should be '%s')",
                   VARFAC_TypeName(target->GetType()).c_str(), VARFAC_TypeName(type).c_str());
      return false;
    }
  }
  if (!call->GetDataPtr()) {
    ReportError(std::string(prefix) + "could not get rval data data");
    return false;
  }
  if (!target->GetDataPtr() || !VARFAC_CopyValues(type, call->GetDataPtr(), target->GetDataPtr())) {
    ReportError(std::string(prefix) + "could not set rval data");
    return false;
  }
  return true;
}

bool CQuillEngine::CallFunc(CQuillFunc* call, CQuillBlock* block) {
  const char* prefix = "CQuillEngine::CallFunc error:\r\n - ";
  auto fail = [prefix](const std::string& reason) {
    ReportError(prefix + reason);
    return false;
  };
  if (!call) return fail("NULL handle to function");
  // Must live until Call returns, since args may point to it.
  CVarList scratch;
  CVarList* args = nullptr;
  if (!ExecuteList(&call->GetArgs(), &scratch, &args, block)) return fail("ExecuteList failed");
  // Conformance to the prototype; a node without one takes no arguments.
  const CVarList* proto = call->GetPrototype();
  // Runs over the arguments given, so a surplus one finds no parameter and fails, while a missing
  // one is not noticed here.
  for (int i = 0; i < args->GetCount(); ++i) {
    CVar* p = proto ? proto->At(i) : nullptr;
    if (!p) return fail("Cannot retrieve arg from prototype");
    CVar* a = args->At(i);
    if (!a) return fail("Cannot retrieve arg from function list");
    if (a->GetType() == p->GetType()) continue;
    if (a->IsType(VarID_variant)) {
      // Unwrap: the parameter's variable (type, name, default), holding the
      // inner value.
      CVar* v = a->As<CVar>();
      if (!v || (!v->IsType(VarID_void) && !v->GetDataPtr())) return fail("Cannot retrieve arg data");
      if (v->GetType() != p->GetType()) return fail("Argument is incorrect type (via variant)");
      // The value is saved first because copying the parameter over a replaces the variant that
      // holds v. With a parameter "Radius" of default 5 and a variant holding 12, a becomes an int
      // named Radius with 5, then receives 12. A variant makes ExecuteList evaluate, so a lies in
      // scratch and the call's stored arguments stay unchanged.
      CVar value;
      if (!v->IsType(VarID_void) && !v->CopyTo(&value)) return fail("Cannot retrieve arg sub-data");
      CVar* parent = a->GetParentVar();
      const bool copied = p->CopyTo(a);
      a->SetParent(parent);
      if (!copied) return fail("Call to CopyTo failed");
      if (!a->IsType(VarID_void) && !VARFAC_CopyValues(a->GetType(), value.GetDataPtr(), a->GetDataPtr()))
        return fail("Call to CopyTo failed");
      continue;
    }
    if (p->IsType(VarID_variant)) {
      // Wrap: a variant named like the parameter, at the same position,
      // owning the argument.
      if (!args->RemoveItemI(i)) return fail("Call to release failed (to var case)");
      auto wrapper = std::make_unique<CVar>();
      if (!wrapper->Create(VarID_variant, p->GetName())) {
        args->AddAt(i, a);
        return fail("Call to create failed (to var case)");
      }
      CVar* raw = wrapper.get();
      if (!args->AddAt(i, wrapper.release())) {
        delete raw;
        args->AddAt(i, a);
        return fail("Call to AddAt failed (to var case)");
      }
      // Handed over only once the wrapper is in the list; done earlier, deleting the wrapper after
      // a failed AddAt would take the argument with it.
      raw->SetDataPtr(a, true, true);
      continue;
    }
    return fail(StrFormat("Argument is incorrect type (was '%s', should be '%s')",
                          VARFAC_TypeName(a->GetType()).c_str(), VARFAC_TypeName(p->GetType()).c_str()));
  }
  if (!call->Call(args, block)) return fail("function returned an error");
  return true;
}

}  // namespace vorn
