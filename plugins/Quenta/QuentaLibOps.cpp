// Arithmetic, logic and comparison. The first operand's type decides: the
// second is converted to it by the value cast, the result has it.
#include <cmath>
#include <cstring>
#include <limits>

#include "plugins/Quenta/QuentaCast.h"
#include "plugins/Quenta/QuentaExports.h"
#include "plugins/Quenta/QuentaLib.h"

namespace vorn::quenta {

namespace {

// One operand read as the first operand's type: integers (char included)
// sign- or zero-extended into i, floats into d, texts into s, records and
// handles as their bytes.
struct SOperand {
  // Each integer width handled here, up to int64 and unsigned 32-bit, fits in int64_t without
  // loss, so operations run at 64 bits and narrowing is left to the write.
  int64_t i = 0;
  double d = 0;
  std::string s;
  // 24 bytes hold the largest record, a vector of three doubles; RecordSize returns nothing
  // larger, so the copy in ReadOperand stays in bounds.
  unsigned char bytes[24] = {};
};

// Byte count of the types kept in SOperand::bytes. 0 means the type is not held that way, and
// ReadOperand uses it as the test for copying at all.
size_t RecordSize(int32_t type) {
  switch (type) {
    case QEV_TYPE_COLOUR:
    case QEV_TYPE_VECTOR3C: return 3;
    case QEV_TYPE_VECTOR3I:
    case QEV_TYPE_VECTOR3F: return 12;
    case QEV_TYPE_VECTOR3D: return 24;
    case QEV_TYPE_VOIDPTR:
    case QEV_TYPE_HVAR: return 8;
    default: return 0;
  }
}

// Copies through memcpy because the data may not be aligned for T or be a T object as the language
// sees it; a plain pointer cast would rely on both.
template <class T>
T Raw(const void* data) {
  T v;
  std::memcpy(&v, data, sizeof v);
  return v;
}

// Reads a variable of exactly type T.
bool ReadOperand(QevHVar var, int32_t type, SOperand& out) {
  // Texts take their own path because they are read through str_GetText; the copy into s means the
  // operand does not depend on the host's buffer afterwards.
  if (type == QEV_TYPE_STRING) {
    const char* text = g_ExtAPI.str_GetText(var);
    if (!text) return false;
    out.s = text;
    return true;
  }
  const void* data = g_ExtAPI.var_GetDataPtr(var);
  if (!data) return false;
  switch (type) {
    case QEV_TYPE_BOOL: out.i = Raw<uint8_t>(data); return true;
    // Read as int8_t rather than plain char, whose sign depends on the platform: the byte 0xFF
    // gives -1 here, never 255.
    case QEV_TYPE_CHAR:
    case QEV_TYPE_SBYTE: out.i = Raw<int8_t>(data); return true;
    case QEV_TYPE_BYTE: out.i = Raw<uint8_t>(data); return true;
    case QEV_TYPE_SHORT: out.i = Raw<int16_t>(data); return true;
    case QEV_TYPE_USHORT: out.i = Raw<uint16_t>(data); return true;
    case QEV_TYPE_INT: out.i = Raw<int32_t>(data); return true;
    case QEV_TYPE_UINT: out.i = Raw<uint32_t>(data); return true;
    case QEV_TYPE_INT64: out.i = Raw<int64_t>(data); return true;
    case QEV_TYPE_FLOAT: out.d = Raw<float>(data); return true;
    case QEV_TYPE_DOUBLE: out.d = Raw<double>(data); return true;
    default:
      if (const size_t size = RecordSize(type)) {
        std::memcpy(out.bytes, data, size);
        return true;
      }
      return true;  // a type no member supports; refused later by name
  }
}

// The second operand converted to type T as the value cast would.
bool CastOperand(QevHVar var, int32_t type, SOperand& out) {
  // A type without a cast kind is refused, so such a type can only be used when both operands
  // already have it and ReadOperand takes them.
  const ECastKind kind = CastKindOf(type);
  SCastValue value;
  if (kind == ECastKind::kNone || !CastRead(kind, var, value)) return false;
  switch (kind) {
    // The results below must have the same form ReadOperand gives for this type, since the two
    // operands are then combined without looking at where each came from. For a bool that means
    // exactly 0 or 1.
    case ECastKind::kBool: out.i = value.i != 0; break;
    case ECastKind::kChar: out.i = int8_t(value.i); break;
    case ECastKind::kInt: out.i = WrapToType(type, value.i); break;
    // Rounded to single precision first, so that a double 0.1 compares equal to a float operand
    // that was itself set from 0.1.
    case ECastKind::kFloat: out.d = type == QEV_TYPE_FLOAT ? double(float(value.d)) : value.d; break;
    default: out.s = value.s; break;
  }
  return true;
}

// The host is handed a pointer and a type, so each case passes a local of exactly that width. The
// narrowing keeps the low bits. A bool or any non-integer type is not written and gives false.
bool WriteInteger(QevHVar var, int32_t type, int64_t v) {
  switch (type) {
    case QEV_TYPE_CHAR: {
      const char x = char(v);
      return g_ExtAPI.var_SetValueEx(var, type, &x);
    }
    case QEV_TYPE_SBYTE: {
      const int8_t x = int8_t(v);
      return g_ExtAPI.var_SetValueEx(var, type, &x);
    }
    case QEV_TYPE_BYTE: {
      const uint8_t x = uint8_t(v);
      return g_ExtAPI.var_SetValueEx(var, type, &x);
    }
    case QEV_TYPE_SHORT: {
      const int16_t x = int16_t(v);
      return g_ExtAPI.var_SetValueEx(var, type, &x);
    }
    case QEV_TYPE_USHORT: {
      const uint16_t x = uint16_t(v);
      return g_ExtAPI.var_SetValueEx(var, type, &x);
    }
    case QEV_TYPE_INT: {
      const int32_t x = int32_t(v);
      return g_ExtAPI.var_SetValueEx(var, type, &x);
    }
    case QEV_TYPE_UINT: {
      const uint32_t x = uint32_t(v);
      return g_ExtAPI.var_SetValueEx(var, type, &x);
    }
    case QEV_TYPE_INT64: return g_ExtAPI.var_SetValueEx(var, type, &v);
    default: return false;
  }
}

bool WriteFloat(QevHVar var, int32_t type, double v) {
  if (type == QEV_TYPE_FLOAT) {
    const float x = float(v);
    return g_ExtAPI.var_SetValueEx(var, type, &x);
  }
  return g_ExtAPI.var_SetValueEx(var, type, &v);
}

bool IsNumberType(int32_t type) { return IsIntegerType(type) || IsFloatType(type); }

std::string NotSupported(int32_t type, const char* name) {
  return Format("Type '%s' is not supported by %s", PluginTypeName(type), name);
}

// Reports the text as it stands, without the "Quenta::<name> error" heading that call.Fail adds,
// and returns false so that a caller can report and leave in one statement.
bool WholeFail(const std::string& text) {
  g_ExtAPI.ReportError(text.c_str());
  return false;
}

// Steps 1 to 3 of the two-operand members: T and both operands as T.
bool PrepareOperands(const CLibCall& call, bool lowerCaseCast, int32_t& type, SOperand& a, SOperand& b) {
  // Each argument item is a container: its data pointer is itself a variable, and that inner
  // variable's type is the one that counts.
  QevHVar var1 = call.Item(0);
  if (!var1) return call.Fail("cannot get var1");
  QevHVar var2 = call.Item(1);
  if (!var2) return call.Fail("cannot get var2");
  QevHVar data1 = g_ExtAPI.var_GetDataPtr(var1);
  if (!data1) return call.Fail("cannot get var1 data");
  QevHVar data2 = g_ExtAPI.var_GetDataPtr(var2);
  if (!data2) return call.Fail("cannot get var2 data");
  type = g_ExtAPI.var_GetTypeID(data1);
  if (!type) return call.Fail("Type of arg1 is invalid");
  // The second operand is read before the first. Equal types skip the cast, which is what lets
  // records and handles reach the comparison.
  if (g_ExtAPI.var_GetTypeID(data2) == type) {
    if (!ReadOperand(data2, type, b)) return call.Fail("cannot attach val2");
  } else if (!CastOperand(data2, type, b)) {
    // The flag changes only the first letter of the message, which differs between the members;
    // the conversion is the same.
    return call.Fail(Format(lowerCaseCast ? "cannot cast arg2 to type '%s'" : "Cannot cast arg2 to type '%s'",
                            PluginTypeName(type)));
  }
  // A host refusing to read a value fails the call without a further message.
  return ReadOperand(data1, type, a);
}

enum class EArith { kAdd, kSub, kMul, kDiv, kMod, kMax, kMin };

// Prepares the operands, gives the return variant the first operand's type, then computes in
// double or in 64-bit integers and writes back at that type's width. A failure at any step returns
// false before a value is written.
bool Arithmetic(const char* name, EArith op, QevHVar hRval, QevHVar hArgs) {
  return Guarded(name, [&] {
    CLibCall call(name, hRval, hArgs);
    const bool lowerCaseCast = op == EArith::kAdd || op == EArith::kMul || op == EArith::kDiv;
    int32_t type = 0;
    SOperand a, b;
    if (!PrepareOperands(call, lowerCaseCast, type, a, b)) return false;
    // The result's type is known only at run time, so the return variable must be a variant; the
    // value goes into the variable inside it.
    if (!hRval || g_ExtAPI.var_GetTypeID(hRval) != QEV_TYPE_VARIANT) return call.Fail("cannot attach return var");
    QevHVar result = g_ExtAPI.var_GetDataPtr(hRval);
    if (!result) return call.Fail("cannot retrieve return var data");
    if (g_ExtAPI.var_GetTypeID(result) != type && !g_ExtAPI.var_ReInit(result, type))
      return call.Fail("cannot re-initialise return var");
    // The modulus is for integers only. This check also keeps kMod out of the floating-point
    // switch below, whose default case is therefore not reached.
    if (!IsNumberType(type) || (op == EArith::kMod && IsFloatType(type))) return WholeFail(NotSupported(type, name));

    if (IsFloatType(type)) {
      // In the operand's precision.
      const bool single = type == QEV_TYPE_FLOAT;
      // Floats are computed in double and rounded once, which for these four operations gives the
      // same result as single-precision arithmetic: 16777216 + 1 as floats is 16777216 again.
      auto round = [single](double v) { return single ? double(float(v)) : v; };
      double r = 0;
      switch (op) {
        case EArith::kAdd: r = round(a.d + b.d); break;
        case EArith::kSub: r = round(a.d - b.d); break;
        case EArith::kMul: r = round(a.d * b.d); break;
        case EArith::kDiv:
          // Zero of either sign is a reported failure, not an infinity.
          if (b.d == 0.0) return WholeFail("Cannot divide by zero");
          r = round(a.d / b.d);
          break;
        // Any comparison with NaN is false, so the second operand wins: max(NaN, 1) is 1, but
        // max(1, NaN) is NaN. The same holds for min.
        case EArith::kMax: r = a.d > b.d ? a.d : b.d; break;
        case EArith::kMin: r = a.d < b.d ? a.d : b.d; break;
        default: break;
      }
      return WriteFloat(result, type, r);
    }
    // Integers wrap at their width; unsigned types hold no negative value
    // here, so one signed comparison serves every width.
    const uint64_t ua = uint64_t(a.i), ub = uint64_t(b.i);
    const bool isUnsigned = IsUnsignedType(type);
    int64_t r = 0;
    switch (op) {
      // Added as unsigned because signed overflow is undefined in C++. For bytes, 250 + 10 gives
      // 260 here, and the write stores 4.
      case EArith::kAdd: r = int64_t(ua + ub); break;
      // A negative difference wraps too: for bytes, 3 - 5 is -2, stored as 254.
      case EArith::kSub: r = int64_t(ua - ub); break;
      case EArith::kMul: r = int64_t(ua * ub); break;
      case EArith::kDiv:
        if (b.i == 0) return WholeFail("Cannot divide by zero");
        // Signed division truncates towards zero, so -7 / 2 is -3. The smallest int64 divided by
        // -1 does not fit and would be undefined, so it yields itself, as wrapping would.
        if (isUnsigned)
          r = int64_t(ua / ub);
        else
          r = (a.i == std::numeric_limits<int64_t>::min() && b.i == -1) ? a.i : a.i / b.i;
        break;
      case EArith::kMod:
        if (b.i == 0) return WholeFail("Cannot take modulus of 0");
        // The remainder takes the sign of the first operand: -7 and 3 give -1. A divisor of -1 is
        // answered with 0 directly, because the smallest int64 would overflow in the division
        // behind %.
        if (isUnsigned)
          r = int64_t(ua % ub);
        else
          r = b.i == -1 ? 0 : a.i % b.i;
        break;
      case EArith::kMax: r = a.i > b.i ? a.i : b.i; break;
      case EArith::kMin: r = a.i < b.i ? a.i : b.i; break;
    }
    return WriteInteger(result, type, WrapToType(type, r));
  });
}

// Changes the referenced variable in place and returns its new value, so there is no second
// operand and no cast. The variable keeps its type.
bool Step(const char* name, int64_t delta, QevHVar hRval, QevHVar hArgs) {
  return Guarded(name, [&] {
    CLibCall call(name, hRval, hArgs);
    QevHVar target = nullptr;
    if (!call.Get(0, QEV_TYPE_VARREF, &target)) return call.Fail("cannot get input data");
    if (!target) return call.Fail("cannot attach input data");
    const int32_t type = g_ExtAPI.var_GetTypeID(target);
    if (!type) return call.Fail("cannot get arg type");
    if (!IsIntegerType(type)) return WholeFail(NotSupported(type, name));
    SOperand value;
    if (!ReadOperand(target, type, value)) return false;
    // Delta -1 becomes the largest uint64 and the addition wraps, which subtracts one without
    // signed overflow. An sbyte of 127 stepped up becomes -128; a uint of 0 stepped down becomes
    // 4294967295.
    const int64_t next = WrapToType(type, int64_t(uint64_t(value.i) + uint64_t(delta)));
    // The variable is written before the result, so when setting the result fails the step has
    // already taken place.
    if (!WriteInteger(target, type, next)) return false;
    // The result is an int64 whatever the variable's type, wide enough for each of them.
    return call.SetRval(QEV_TYPE_INT64, &next) || call.Fail("cannot set rval");
  });
}

enum class ECompare { kEq, kGt, kLt };

// The comparison into `outcome`; false after the report for a refused type.
bool Compare(const char* name, ECompare op, QevHVar hRval, QevHVar hArgs) {
  // Has no Guarded of its own: the exports below wrap it, and a new caller must do the same to
  // turn exceptions into failures.
  CLibCall call(name, hRval, hArgs);
  const uint8_t no = 0;
  // Set to false first, so that a comparison that fails later leaves a defined result behind;
  // ExtIsNeq reads it back even then.
  if (!call.SetRval(QEV_TYPE_BOOL, &no)) return call.Fail("cannot set rvalue");
  int32_t type = 0;
  SOperand a, b;
  if (!PrepareOperands(call, false, type, a, b)) return false;
  bool outcome = false;
  if (op == ECompare::kEq) {
    switch (type) {
      // Both sides are in the first operand's type by now, so the order of the arguments can
      // matter when the types differ.
      case QEV_TYPE_BOOL:
      case QEV_TYPE_CHAR:
      case QEV_TYPE_BYTE:
      case QEV_TYPE_SBYTE:
      case QEV_TYPE_SHORT:
      case QEV_TYPE_USHORT:
      case QEV_TYPE_INT:
      case QEV_TYPE_UINT:
      case QEV_TYPE_INT64: outcome = a.i == b.i; break;
      // Exact comparison without a tolerance; NaN equals nothing, itself included.
      case QEV_TYPE_FLOAT:
      case QEV_TYPE_DOUBLE: outcome = a.d == b.d; break;
      case QEV_TYPE_STRING: outcome = a.s == b.s; break;
      // Handles at their full width.
      case QEV_TYPE_VOIDPTR:
      // Comparing bytes is enough for these types: handles and integer components have one
      // representation per value, and the records are packed, with no padding to differ.
      case QEV_TYPE_HVAR:
      case QEV_TYPE_COLOUR:
      case QEV_TYPE_VECTOR3C:
      case QEV_TYPE_VECTOR3I: outcome = std::memcmp(a.bytes, b.bytes, RecordSize(type)) == 0; break;
      // Compared by component, not by bytes: 0.0 and -0.0 are equal although their bytes differ,
      // and a NaN component makes the vectors unequal although its bytes may match.
      case QEV_TYPE_VECTOR3F:
        outcome = true;
        for (int k = 0; k < 3; ++k) outcome = outcome && Raw<float>(a.bytes + 4 * k) == Raw<float>(b.bytes + 4 * k);
        break;
      case QEV_TYPE_VECTOR3D:
        outcome = true;
        for (int k = 0; k < 3; ++k) outcome = outcome && Raw<double>(a.bytes + 8 * k) == Raw<double>(b.bytes + 8 * k);
        break;
      default: return WholeFail(NotSupported(type, name));
    }
  } else {
    // Ordering exists for numbers only; texts, handles and records can be tested for equality but
    // not for greater or less.
    if (!IsNumberType(type)) return WholeFail(NotSupported(type, name));
    if (IsFloatType(type))
      outcome = op == ECompare::kGt ? a.d > b.d : a.d < b.d;
    else
      outcome = op == ECompare::kGt ? a.i > b.i : a.i < b.i;
  }
  const uint8_t value = outcome;
  return call.SetRval(QEV_TYPE_BOOL, &value) || call.Fail("cannot set rvalue");
}

enum class ELogic { kNot, kAnd, kOr, kXor };

bool Logic(const char* name, ELogic op, QevHVar hRval, QevHVar hArgs) {
  return Guarded(name, [&] {
    CLibCall call(name, hRval, hArgs);
    const uint8_t no = 0;
    if (!call.SetRval(QEV_TYPE_BOOL, &no)) return call.Fail("cannot set rvalue");
    bool a = false, b = false;
    const bool isXor = op == ELogic::kXor;
    // Both arguments are read before the operator is applied, so nothing is short-circuited: "or"
    // fails on an unreadable second argument even when the first is true. "not" reads just one.
    if (!call.Get(0, QEV_TYPE_BOOL, &a))
      return call.Fail(op == ELogic::kNot ? "cannot get var value" : isXor ? "cannot get arg1" : "cannot get var1");
    if (op != ELogic::kNot && !call.Get(1, QEV_TYPE_BOOL, &b))
      return call.Fail(isXor ? "cannot get arg2" : "cannot get var2");
    uint8_t value = 0;
    switch (op) {
      case ELogic::kNot: value = !a; break;
      case ELogic::kAnd: value = a && b; break;
      case ELogic::kOr: value = a || b; break;
      case ELogic::kXor: value = a != b; break;
    }
    return call.SetRval(QEV_TYPE_BOOL, &value) || call.Fail("cannot set rvalue");
  });
}

}  // namespace

}  // namespace vorn::quenta

using namespace vorn;
using namespace vorn::quenta;

extern "C" {

// The name passed along appears in the failure texts, so it should match the script's name for the
// member.
bool ExtIncr(QevHVar hRval, QevHVar hArgs) { return Step("incr", 1, hRval, hArgs); }
bool ExtDecr(QevHVar hRval, QevHVar hArgs) { return Step("decr", -1, hRval, hArgs); }
bool ExtAdd(QevHVar hRval, QevHVar hArgs) { return Arithmetic("add", EArith::kAdd, hRval, hArgs); }
bool ExtSub(QevHVar hRval, QevHVar hArgs) { return Arithmetic("sub", EArith::kSub, hRval, hArgs); }
bool ExtMul(QevHVar hRval, QevHVar hArgs) { return Arithmetic("mul", EArith::kMul, hRval, hArgs); }
bool ExtDiv(QevHVar hRval, QevHVar hArgs) { return Arithmetic("div", EArith::kDiv, hRval, hArgs); }
bool ExtMod(QevHVar hRval, QevHVar hArgs) { return Arithmetic("mod", EArith::kMod, hRval, hArgs); }
bool ExtMax(QevHVar hRval, QevHVar hArgs) { return Arithmetic("max", EArith::kMax, hRval, hArgs); }
bool ExtMin(QevHVar hRval, QevHVar hArgs) { return Arithmetic("min", EArith::kMin, hRval, hArgs); }

bool ExtNot(QevHVar hRval, QevHVar hArgs) { return Logic("not", ELogic::kNot, hRval, hArgs); }
bool ExtAnd(QevHVar hRval, QevHVar hArgs) { return Logic("and", ELogic::kAnd, hRval, hArgs); }
bool ExtOr(QevHVar hRval, QevHVar hArgs) { return Logic("or", ELogic::kOr, hRval, hArgs); }
bool ExtXor(QevHVar hRval, QevHVar hArgs) { return Logic("xor", ELogic::kXor, hRval, hArgs); }

bool ExtIsEq(QevHVar hRval, QevHVar hArgs) {
  return Guarded("iseq", [&] { return Compare("iseq", ECompare::kEq, hRval, hArgs); });
}
bool ExtIsGt(QevHVar hRval, QevHVar hArgs) {
  return Guarded("isgt", [&] { return Compare("isgt", ECompare::kGt, hRval, hArgs); });
}
bool ExtIsLt(QevHVar hRval, QevHVar hArgs) {
  return Guarded("islt", [&] { return Compare("islt", ECompare::kLt, hRval, hArgs); });
}

bool ExtIsNeq(QevHVar hRval, QevHVar hArgs) {
  return Guarded("isneq", [&] {
    // Runs the equality test and then inverts the result in place, so a failure inside the
    // comparison is reported under "iseq".
    const bool compared = Compare("iseq", ECompare::kEq, hRval, hArgs);
    bool equal = false;
    if (!g_ExtAPI.var_GetValueEx(hRval, QEV_TYPE_BOOL, &equal)) return Fail("isneq", "cannot get rvalue");
    const uint8_t value = !equal;
    if (!g_ExtAPI.var_SetValueEx(hRval, QEV_TYPE_BOOL, &value)) return Fail("isneq", "cannot set rvalue");
    // The inversion does not hide a failed comparison: its status is what the call returns,
    // whatever value now stands in the result.
    return compared;
  });
}

}  // extern "C"
