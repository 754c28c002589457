// Unit Core: variables of the running block, conditions, casts, messages
// and small value constructors.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/StrFormat.h"
#include "core/VarFactory.h"
#include "core/settings/SettingsTree.h"
#include "extensions/quill/QuillArgs.h"
#include "extensions/quill/QuillEngine.h"
#include "extensions/quill/QuillUnits.h"

namespace vorn {

using namespace quill;

namespace {

// Searches the running block by name and hands back a copy, so later changes to the result do not
// touch the variable itself. A null block takes the same path as an unknown name, and both end in
// the "not found" message.
bool qfunc_core_GetVar(CVar* rval, CVarList* args, CQuillBlock* block) {
  std::string name;
  if (!ReadArg(args, 0, name)) return Fail("qfunc_core_GetVar error:\r\n - error retrieving string argument");
  CVar* found = nullptr;
  if (!block || !block->FindVar(name.c_str(), &found))
    return Fail(StrFormat("qfunc_core_GetVar error:\r\n - '%s' not found in current namespace", name.c_str()));
  // A copy: the result takes the variable's type, name and value.
  if (!found->CopyTo(rval)) return Fail("qfunc_core_Get error:\r\n - setting return value");
  return true;
}

// Works like Core.GetVar up to the lookup, but returns the address of the variable instead of a
// copy. Writes through the result therefore reach the block's own variable, and the pointer is
// good only as long as that variable exists.
bool qfunc_core_GetVarPtr(CVar* rval, CVarList* args, CQuillBlock* block) {
  std::string name;
  if (!ReadArg(args, 0, name)) return Fail("qfunc_core_GetVarPtr error:\r\n - error retrieving string argument");
  // The result slot is fetched before the lookup and written after it, so an unknown name leaves
  // the slot as it was.
  VarTypePtr* result = Result<VarTypePtr>(rval);
  if (!result) return Fail("qfunc_core_GetVarPtr error:\r\n - error retrieving rval data");
  CVar* found = nullptr;
  if (!block || !block->FindVar(name.c_str(), &found))
    return Fail(StrFormat("qfunc_core_GetVarPtr error:\r\n - '%s' not found in current namespace", name.c_str()));
  *result = {found, found->GetType()};
  return true;
}

// Converts the CVar held inside the variant argument into a second CVar held inside the variant
// result. The source is const and stays unchanged.
bool qfunc_core_CastVar(CVar* rval, CVarList* args, CQuillBlock*) {
  const CVar* from = ArgData<CVar>(args, 0);
  if (!from) return Fail("qfunc_core_CastVar error:\r\n - error retrieving var argument");
  int32_t castType = 0;
  // The type is named explicitly because int32_t alone would not tell a VarTypeID argument from an
  // ordinary VarID_int one.
  if (!ReadArg(args, 1, VarID_VarTypeID, &castType))
    return Fail("qfunc_core_CastVar error:\r\n - error retrieving CastType argument");
  CVar* to = Result<CVar>(rval);
  if (!to) return Fail("qfunc_core_CastVar error:\r\n - error retrieving rval data");
  // VARFAC_CastVar is given just the two variables, so it has to learn the wanted type from the
  // target. That is why the target is reset and created as castType before the cast.
  to->Reset();
  if (!to->Create(castType)) return Fail("qfunc_core_CastVar error:\r\n - error creating rval");
  if (!VARFAC_CastVar(from, to)) return Fail("qfunc_core_CastVar error:\r\n - call to VARFAC_CastVar failed");
  return true;
}

// Runs a block argument with the running block as its parent.
bool RunBranch(CVarList* args, int index, CQuillBlock* running, const char* readError) {
  // The branch arrives as an unexecuted block. It runs here or not at all, which is what makes the
  // conditions lazy.
  CQuillBlock* branch = ArgData<CQuillBlock>(args, index);
  // The caller supplies this text, so the message can name the calling function and the expression
  // that was not readable.
  if (!branch) return Fail(readError);
  if (!CQuillEngine::ExecuteBlock(branch, running))
    return Fail("qfunc_core_IfElse error:\r\n - expression failed to evaluate");
  return true;
}

// Nothing is written to the result, which matches the VarID_void of the table entry. Returning
// true means that the branch ran without failure or was not wanted, so it does not tell which way
// the condition went.
bool qfunc_core_If(CVar*, CVarList* args, CQuillBlock* block) {
  bool statement = false;
  if (!ReadArg(args, 0, statement)) return Fail("qfunc_core_If error: error retrieving arg0");
  // A false statement leaves Expr unread: an unset block is no error then.
  if (!statement) return true;
  return RunBranch(args, 1, block, "qfunc_core_If error:\r\n - error retrieving expression");
}

// Reads just the branch it is going to run: index 1 for true, index 2 for false. The other block
// may be unset without causing an error.
bool qfunc_core_IfElse(CVar*, CVarList* args, CQuillBlock* block) {
  bool statement = false;
  if (!ReadArg(args, 0, statement)) return Fail("qfunc_core_IfElse error: error retrieving arg0");
  return statement ? RunBranch(args, 1, block, "qfunc_core_IfElse error:\r\n - error retrieving expression1")
                   : RunBranch(args, 2, block, "qfunc_core_IfElse error:\r\n - error retrieving expression2");
}

// Makes or finds the item first and looks at InitData afterwards. A failure past the creation step
// returns false but does not remove the item. If the item already exists with the same type,
// InitData overwrites its value.
bool qfunc_core_DynCreate(CVar*, CVarList* args, CQuillBlock* block) {
  const int count = ArgCount(args);
  if (count != 3) return Fail(StrFormat("qfunc_core_DynCreate error: function does not take %d arguments", count));
  std::string name;
  if (!ReadArg(args, 0, name)) return Fail("qfunc_core_DynCreate error: error retrieving name argument");
  int32_t type = 0;
  if (!ReadArg(args, 1, VarID_VarTypeID, &type))
    return Fail("qfunc_core_DynCreate error: error retrieving type argument");
  // Missing lists of a dotted name are made; another type at the name is refused.
  CVar* var = block ? GetOrCreateTreeItem(*block, name.c_str(), type) : nullptr;
  if (!var) return Fail(StrFormat("qfunc_core_DynCreate error: cannot create list member '%s'", name.c_str()));
  // A void item has no value to fill, so the call succeeds here without looking at the data
  // pointer or at InitData.
  if (type == VarID_void) return true;
  void* data = var->GetDataPtr();
  if (!data) return Fail("qfunc_core_DynCreate error: error retrieving data pointer");
  // The argument is fetched as a variable, not as data, so that its type can be checked before the
  // inner CVar is taken out of the variant.
  CVar* wrapper = ArgVar(args, 2);
  if (!wrapper || !wrapper->IsType(VarID_variant))
    return Fail("qfunc_core_DynCreate error: error retrieving data argument");
  const CVar* init = wrapper->As<CVar>();
  if (!init) return Fail("qfunc_core_DynCreate error: error retrieving data argument data");
  // No InitData (void, or a variant never given a value) leaves the value.
  if (init->IsType(VarID_void) || !init->IsCreated()) return true;
  // From here on the initial value counts as given, so missing data is an error and no longer
  // means "leave the value alone".
  if (!init->GetDataPtr()) return Fail("qfunc_core_DynCreate error: error retrieving data argument data");
  // Equal types are copied directly into the item's data; different types go through the cast.
  // With VarType int, an int InitData is copied, while a float one is cast to int.
  if (init->IsType(type)) {
    if (!VARFAC_CopyValues(type, init->GetDataPtr(), data)) return Fail("qfunc_core_DynCreate error: assignment error");
    return true;
  }
  // The cast takes the variable and not its data pointer, because the target type is read from
  // var, which was created with the requested type.
  if (!VARFAC_CastVar(init, var)) return Fail("qfunc_core_DynCreate error:\r\n - call to VARFAC_CastVar failed");
  return true;
}

// Core.AppError and Core.MessageBox: one text.
bool ReadMessage(CVarList* args, const char* fn, std::string& text) {
  // The count is checked before the read, so a call with two texts is refused with "does not take
  // 2 arguments" and the first text is not shown.
  const int count = ArgCount(args);
  if (count != 1) return Fail(StrFormat("%s error: function does not take %d arguments", fn, count));
  if (!ReadArg(args, 0, text)) return Fail(StrFormat("%s error: error retrieving value", fn));
  return true;
}

// Reporting the text is the purpose of this call, so it returns true afterwards and the statement
// counts as successful. Only a wrong count or an unreadable text makes the statement itself fail.
bool qfunc_core_AppError(CVar*, CVarList* args, CQuillBlock*) {
  std::string text;
  // ReadMessage has already reported the reason through Fail, so just the false is passed on.
  if (!ReadMessage(args, "qfunc_core_AppError", text)) return false;
  ReportError(text);
  return true;
}

// MB_OK offers a single button, so there is no answer to hand back and the entry is registered as
// void.
bool qfunc_core_MessageBox(CVar*, CVarList* args, CQuillBlock*) {
  std::string text;
  if (!ReadMessage(args, "qfunc_core_MessageBox", text)) return false;
  ShowNotification(text, MB_OK);
  return true;
}

// Two's complement of a value of an integer type: the most negative value
// stays itself instead of overflowing.
template <class T, class U>
void NegateInt(void* data) {
  // Copying through a local with memcpy reads the value without assuming anything about the
  // alignment of the untyped pointer.
  T v;
  std::memcpy(&v, data, sizeof v);
  // The subtraction is done on the unsigned type, where wrap-around is defined. For int32_t, 5
  // becomes 4294967291, which converts back to -5; -2147483648 becomes 2147483648 and converts
  // back to -2147483648.
  v = static_cast<T>(U(0) - static_cast<U>(v));
  std::memcpy(data, &v, sizeof v);
}
// Floating-point negation just flips the sign and cannot overflow, so it needs no unsigned detour.
// An input of 0.0 gives -0.0.
template <class T>
void NegateFloat(void* data) {
  T v;
  std::memcpy(&v, data, sizeof v);
  v = -v;
  std::memcpy(data, &v, sizeof v);
}

// Copies the operand into the result and negates the copy in place, so the result keeps the
// operand's type and the operand keeps its value.
bool qfunc_core_UnaryMinus(CVar* rval, CVarList* args, CQuillBlock*) {
  const int count = ArgCount(args);
  if (count != 1) return Fail(StrFormat("qfunc_core_UnaryMinus error: operator does not take %d arguments", count));
  const CVar* arg = ArgData<CVar>(args, 0);
  if (!arg) return Fail("qfunc_core_UnaryMinus error: cannot retrieve argument data");
  CVar* result = Result<CVar>(rval);
  if (!result) return Fail("qfunc_core_UnaryMinus error: cannot retrieve rval data");
  void* data = nullptr;
  // The copy must come before the data pointer is taken, because the pointer has to refer to the
  // result's new value.
  if (!arg->CopyTo(result) || !result->GetData(&data))
    return Fail("qfunc_core_UnaryMinus error: GetData returned false for rval");
  // After the copy, operand and result share one type, so the operand's type decides how many
  // bytes are negated. Each case must use a C++ type of exactly that variable's width.
  switch (arg->GetType()) {
    case VarID_short: NegateInt<int16_t, uint16_t>(data); break;
    case VarID_int: NegateInt<int32_t, uint32_t>(data); break;
    case VarID_int64: NegateInt<int64_t, uint64_t>(data); break;
    case VarID_float: NegateFloat<float>(data); break;
    case VarID_double: NegateFloat<double>(data); break;
    // Types without a case, such as bytes, bools and strings, end here. The result already holds
    // the plain copy by then, but the statement fails.
    default: return Fail("qfunc_core_UnaryMinus error: unsupported data type");
  }
  return true;
}

// This is the logical "not" on a bool; the arithmetic sign change is Core.UnaryMinus.
bool qfunc_core_Negate(CVar* rval, CVarList* args, CQuillBlock*) {
  bool value = false;
  if (!ReadArg(args, 0, value)) return Fail("qfunc_core_Negate error: cannot retrieve argument data");
  bool* result = Result<bool>(rval);
  if (!result) return Fail("qfunc_core_Negate error: cannot retrieve rval data");
  *result = !value;
  return true;
}

// Core.SetVector3f and Core.SetColour: three components by position.
template <class Component, class Record>
bool SetThree(CVar* rval, CVarList* args, const char* fn) {
  const int count = ArgCount(args);
  if (count != 3) return Fail(StrFormat("%s error: function does not take %d arguments", fn, count));
  // All three components are collected before the result is touched, so a failed read at any
  // position leaves no half-filled record.
  Component c[3] = {};
  for (int i = 0; i < 3; ++i) {
    // The element type of c selects the ReadArg overload, so Component has to agree with the
    // argument type declared in the table: float for the vector, byte for the colour.
    if (!ReadArg(args, i, c[i])) return Fail(StrFormat("%s error: error retrieving argument", fn));
  }
  Record* result = Result<Record>(rval);
  if (!result) return Fail(StrFormat("%s error: Call to GetData failed for rval", fn));
  *result = {c[0], c[1], c[2]};
  return true;
}

bool qfunc_core_SetVector3f(CVar* rval, CVarList* args, CQuillBlock*) {
  return SetThree<float, Vector3f>(rval, args, "qfunc_core_SetVector3f");
}

// Components are bytes and therefore range from 0 to 255; arguments 255, 128, 0 give the record
// {255, 128, 0}.
bool qfunc_core_SetColour(CVar* rval, CVarList* args, CQuillBlock*) {
  return SetThree<uint8_t, ColourRGB>(rval, args, "qfunc_core_SetColour");
}

}  // namespace

// Binds the script names to the functions above. They read their arguments by position, so the
// order in each prototype must match the indices used there: Expr2 of Core.ifelse has to stay at
// index 2. The two operators have unnamed arguments, which works because nothing looks them up by
// name.
bool qfunc_core_Register() {
  // Core.DynCreate and Core.ListCreate: one prototype, one entry.
  static const std::initializer_list<QuillArg> kDynCreateArgs = {
      {VarID_string, "VarName"}, {VarID_VarTypeID, "VarType"}, {VarID_variant, "InitData"}};
  return RegisterQuillTable({
      {"Core.GetVar", qfunc_core_GetVar, VarID_variant, {{VarID_string, "VarName"}}},
      {"Core.GetVarPtr", qfunc_core_GetVarPtr, VarID_VarTypePtr, {{VarID_string, "VarName"}}},
      {"Core.CastVar", qfunc_core_CastVar, VarID_variant, {{VarID_variant, "Var"}, {VarID_VarTypeID, "CastType"}}},
      {"Core.if", qfunc_core_If, VarID_void, {{VarID_bool, "Statement"}, {VarID_QuillBlock, "Expr"}}},
      {"Core.ifelse",
       qfunc_core_IfElse,
       VarID_void,
       {{VarID_bool, "Statement"}, {VarID_QuillBlock, "Expr1"}, {VarID_QuillBlock, "Expr2"}}},
      {"Core.DynCreate", qfunc_core_DynCreate, VarID_void, kDynCreateArgs},
      {"Core.ListCreate", qfunc_core_DynCreate, VarID_void, kDynCreateArgs},
      {"Core.AppError", qfunc_core_AppError, VarID_void, {{VarID_string, "MsgStr"}}},
      {"Core.MessageBox", qfunc_core_MessageBox, VarID_void, {{VarID_string, "MsgStr"}}},
      {"Core.UnaryMinus", qfunc_core_UnaryMinus, VarID_variant, {{VarID_variant, nullptr}}},
      {"Core.Negate", qfunc_core_Negate, VarID_bool, {{VarID_bool, nullptr}}},
      {"Core.SetVector3f",
       qfunc_core_SetVector3f,
       VarID_vector3f,
       {{VarID_float, "x"}, {VarID_float, "y"}, {VarID_float, "z"}}},
      {"Core.SetColour", qfunc_core_SetColour, VarID_colour, {{VarID_byte, "r"}, {VarID_byte, "g"}, {VarID_byte, "b"}}},
  });
}

}  // namespace vorn
