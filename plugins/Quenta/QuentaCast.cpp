/*
 * Converts the value of one host variable into another in two steps, with an SCastValue between
 * them. CastMember first replaces a variant source by its inner variable, then ReadSource checks
 * the source type against what the kind accepts and reads it into a 64-bit integer, a double or a
 * string. StoreValue cuts that to the width of the destination type. CastRead stops after the
 * reading step, for callers that want the value and not a variable. Refused types go to the log,
 * while host calls that fail go through ReportError.
 */
#include "plugins/Quenta/QuentaCast.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "plugins/Quenta/QuentaScript.h"
#include "plugins/api/PluginTypes.h"

namespace vorn::quenta {

namespace {

// The default also catches kNone, but CastRead and QevVarCast sort that kind out before anything
// is logged.
const char* MemberName(ECastKind kind) {
  switch (kind) {
    case ECastKind::kBool: return "QevVarCastBool";
    case ECastKind::kChar: return "QevVarCastChar";
    case ECastKind::kInt: return "QevVarCastInt";
    case ECastKind::kFloat: return "QevVarCastFloat";
    default: return "QevVarCastString";
  }
}

void CastLog(ECastKind kind, const std::string& reason) {
  g_ExtAPI.WriteToLog((std::string(MemberName(kind)) + " error:\r\n - " + reason).c_str());
}
// Returns false so that a caller can end with "return stored || CastFail(...)".
bool CastFail(ECastKind kind, const std::string& reason) {
  g_ExtAPI.ReportError((std::string(MemberName(kind)) + " error:\r\n - " + reason).c_str());
  return false;
}

// Copies the bytes instead of casting the pointer, which avoids alignment and aliasing trouble.
// The variable must hold at least sizeof(T) bytes, so T has to match the type id.
template <class T>
T Raw(const void* data) {
  T v;
  std::memcpy(&v, data, sizeof v);
  return v;
}

// A double truncated toward zero into the 64-bit range (NaN gives 0).
int64_t TruncToInt64(double v) {
  // NaN fails both comparisons below and would reach the static_cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  // As a double this literal rounds up to 2^63, so the test catches exactly the values that do not
  // fit. The next smaller double is 2^63 - 1024, which does.
  if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

// Leading decimal integer after blanks and a sign; clamped; no digits: 0.
int64_t ParseInt(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  // Steps over one sign only: in "--5" the second minus is no digit, so the result is 0.
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  uint64_t magnitude = 0;
  bool overflow = false;
  for (; *text >= '0' && *text <= '9'; ++text) {
    const uint64_t digit = uint64_t(*text - '0');
    // Tests before multiplying, since unsigned arithmetic would wrap unnoticed. With magnitude
    // 1844674407370955161 a digit 5 still fits the 64 bits, while a digit 6 sets the flag.
    if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10)
      overflow = true;
    else
      magnitude = magnitude * 10 + digit;
  }
  if (negative) {
    // The negative side reaches one further than the positive one, to 2^63. That magnitude is
    // returned as min() directly, because negating it as an int64_t would overflow.
    if (overflow || magnitude > uint64_t(1) << 63) return std::numeric_limits<int64_t>::min();
    return magnitude == uint64_t(1) << 63 ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
  }
  if (overflow || magnitude > uint64_t(std::numeric_limits<int64_t>::max())) return std::numeric_limits<int64_t>::max();
  return int64_t(magnitude);
}

// Leading decimal floating-point number after blanks and a sign; none: 0.
double ParseFloat(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // from_chars accepts a minus of its own, so without this line "+-5" would be read as a number.
  if (*text == '+' || *text == '-') return 0;
  double v = 0;
  const char* end = text + std::strlen(text);
  // from_chars ignores the locale and stops at the first character that does not belong: "2.5abc"
  // gives 2.5. The two formats leave out hexadecimal, so "0x10" gives 0.
  const auto result = std::from_chars(text, end, v, std::chars_format::fixed | std::chars_format::scientific);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves v alone here: the text is a huge or tiny number.
    v = (text[0] == '0' || text[0] == '.') ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (result.ec != std::errc()) {
    v = 0;
  }
  // The sign is applied last and so reaches the infinity too: "-1e999" gives minus infinity.
  return negative ? -v : v;
}

// The text is copied out because the CqStr that holds it ends with this function. A null text
// becomes an empty string.
bool ReadText(QevHVar src, std::string& out) {
  CqStr text;
  if (!g_ExtAPI.var_GetValueA(src, text.GetHandle())) return false;
  const char* value = text.GetText();
  out = value ? value : "";
  return true;
}

// Whether the source type is one the member accepts, and its value read.
bool ReadSource(ECastKind kind, int32_t type, QevHVar src, SCastValue& out) {
  // For strings the host makes the text, so this list alone decides what is accepted.
  // QEV_TYPE_HVAR is not in it, though QEV_TYPE_VOIDPTR is.
  if (kind == ECastKind::kString) {
    switch (type) {
      case QEV_TYPE_BOOL:
      case QEV_TYPE_CHAR:
      case QEV_TYPE_BYTE:
      case QEV_TYPE_SHORT:
      case QEV_TYPE_INT:
      case QEV_TYPE_INT64:
      case QEV_TYPE_FLOAT:
      case QEV_TYPE_DOUBLE:
      case QEV_TYPE_STRING:
      case QEV_TYPE_COLOUR:
      case QEV_TYPE_VECTOR3F:
      case QEV_TYPE_BUFFER:
      case QEV_TYPE_VOIDPTR:
      case QEV_TYPE_VARID:
      case QEV_TYPE_MAPID:
      case QEV_TYPE_VECTOR3C:
      case QEV_TYPE_VECTOR3I:
      case QEV_TYPE_VECTOR3D:
      case QEV_TYPE_SBYTE:
      case QEV_TYPE_USHORT:
      case QEV_TYPE_UINT:
        if (!ReadText(src, out.s)) {
          CastFail(kind, "call to var_GetValueA failed");
          return false;
        }
        return true;
      default: return false;
    }
  }
  // Only the leading integer counts: "12.9" gives 12 and "abc" gives 0, and both are successful
  // casts.
  if (kind == ECastKind::kInt && type == QEV_TYPE_STRING) {
    const char* text = g_ExtAPI.str_GetText(src);
    out.i = ParseInt(text ? text : "");
    return true;
  }
  if (kind == ECastKind::kFloat && type == QEV_TYPE_STRING) {
    const char* text = g_ExtAPI.str_GetText(src);
    out.d = ParseFloat(text ? text : "");
    return true;
  }
  // A string source for bool or char also comes this far and is refused by the default of the
  // switch below.
  const void* data = g_ExtAPI.var_GetDataPtr(src);
  if (!data) return false;
  // Integers as a signed 64-bit value, floats as a double.
  bool isFloat = false;
  int64_t i = 0;
  double d = 0;
  switch (type) {
    case QEV_TYPE_BOOL: i = Raw<uint8_t>(data) != 0; break;
    case QEV_TYPE_CHAR: i = Raw<int8_t>(data); break;
    case QEV_TYPE_SBYTE: i = Raw<int8_t>(data); break;
    case QEV_TYPE_BYTE: i = Raw<uint8_t>(data); break;
    case QEV_TYPE_SHORT: i = Raw<int16_t>(data); break;
    case QEV_TYPE_USHORT: i = Raw<uint16_t>(data); break;
    case QEV_TYPE_INT:
    case QEV_TYPE_VARID:
    case QEV_TYPE_MAPID: i = Raw<int32_t>(data); break;
    // Read as unsigned, so 4294967295 stays positive in the 64-bit value instead of turning into
    // -1.
    case QEV_TYPE_UINT: i = Raw<uint32_t>(data); break;
    case QEV_TYPE_INT64: i = Raw<int64_t>(data); break;
    // Pointers and handles are read as 64-bit numbers, which lets the bool member test them for
    // null.
    case QEV_TYPE_VOIDPTR:
    case QEV_TYPE_HVAR: i = Raw<int64_t>(data); break;
    case QEV_TYPE_FLOAT: d = Raw<float>(data), isFloat = true; break;
    case QEV_TYPE_DOUBLE: d = Raw<double>(data), isFloat = true; break;
    default: return false;
  }
  // The switch above only says how a type is read; this one says which kinds accept it.
  switch (kind) {
    case ECastKind::kBool:
      // Handles and every number; NaN counts as true.
      if (type == QEV_TYPE_MAPID) return false;
      out.i = isFloat ? (d != 0.0 || std::isnan(d)) : (i != 0);
      return true;
    case ECastKind::kChar:
      // A char source is refused as well. ConvertArg copies equal types itself and does not need
      // the cast for them.
      if (type != QEV_TYPE_BYTE && type != QEV_TYPE_SHORT && type != QEV_TYPE_INT && type != QEV_TYPE_INT64 &&
          type != QEV_TYPE_SBYTE && type != QEV_TYPE_USHORT && type != QEV_TYPE_UINT)
        return false;
      // Keeps the low byte: 321 gives 65 and -1 gives 255.
      out.i = int64_t(uint8_t(i));
      return true;
    case ECastKind::kInt:
      if (type == QEV_TYPE_BOOL || type == QEV_TYPE_VOIDPTR || type == QEV_TYPE_HVAR) return false;
      // Floats lose their fraction and are clamped to 64 bits: 2.9 gives 2, -2.9 gives -2.
      out.i = isFloat ? TruncToInt64(d) : i;
      return true;
    case ECastKind::kFloat:
      if (type == QEV_TYPE_BOOL || type == QEV_TYPE_CHAR || type == QEV_TYPE_VARID || type == QEV_TYPE_MAPID ||
          type == QEV_TYPE_VOIDPTR || type == QEV_TYPE_HVAR)
        return false;
      // Integers beyond 2^53 in size may be rounded here.
      out.d = isFloat ? d : double(i);
      return true;
    default: return false;
  }
}

bool IsTargetOf(ECastKind kind, int32_t type) { return type != QEV_TYPE_VARIANT && CastKindOf(type) == kind; }

// Stores the value read by the member into a variable of that type.
bool StoreValue(ECastKind kind, QevHVar dest, int32_t type, QevHVar src, const SCastValue& value,
                const char* variantPrefix) {
  const std::string prefix = variantPrefix;
  bool stored = false;
  const char* what = "";
  // Each case needs a local of exactly the type's width, since var_SetValueEx gets its address.
  // Integers wrap instead of clamping: 300 stored as a byte gives 44, 70000 as a short gives 4464.
  // The text in "what" is only used if the store fails.
  switch (type) {
    case QEV_TYPE_BOOL: {
      const uint8_t v = value.i != 0;
      stored = g_ExtAPI.var_SetValueEx(dest, type, &v), what = "bool case";
      break;
    }
    case QEV_TYPE_CHAR: {
      const char v = char(uint8_t(value.i));
      stored = g_ExtAPI.var_SetValueEx(dest, type, &v), what = "char case";
      break;
    }
    case QEV_TYPE_BYTE: {
      const uint8_t v = uint8_t(value.i);
      stored = g_ExtAPI.var_SetValueEx(dest, type, &v), what = "byte case";
      break;
    }
    case QEV_TYPE_SBYTE: {
      const int8_t v = int8_t(value.i);
      stored = g_ExtAPI.var_SetValueEx(dest, type, &v), what = "sbyte case";
      break;
    }
    case QEV_TYPE_SHORT: {
      const int16_t v = int16_t(value.i);
      stored = g_ExtAPI.var_SetValueEx(dest, type, &v), what = "short case";
      break;
    }
    case QEV_TYPE_USHORT: {
      const uint16_t v = uint16_t(value.i);
      stored = g_ExtAPI.var_SetValueEx(dest, type, &v), what = "ushort case";
      break;
    }
    case QEV_TYPE_INT: {
      const int32_t v = int32_t(value.i);
      stored = g_ExtAPI.var_SetValueEx(dest, type, &v), what = "int case";
      break;
    }
    case QEV_TYPE_UINT: {
      const uint32_t v = uint32_t(value.i);
      stored = g_ExtAPI.var_SetValueEx(dest, type, &v), what = "uint case";
      break;
    }
    case QEV_TYPE_INT64: {
      const int64_t v = value.i;
      stored = g_ExtAPI.var_SetValueEx(dest, type, &v), what = "__int64 case";
      break;
    }
    case QEV_TYPE_FLOAT: {
      const float v = float(value.d);
      stored = g_ExtAPI.var_SetValueEx(dest, type, &v), what = "float case";
      break;
    }
    case QEV_TYPE_DOUBLE: {
      const double v = value.d;
      stored = g_ExtAPI.var_SetValueEx(dest, type, &v), what = "double case";
      break;
    }
    case QEV_TYPE_STRING:
      // The host writes the text straight from src into dest. The string in the SCastValue is not
      // used here; reading it served as the check of the source type.
      stored = g_ExtAPI.var_GetValueA(src, dest), what = *variantPrefix ? "variant case" : "string case";
      return stored || CastFail(kind, std::string("cannot set value (") + what + ")");
    default: return false;
  }
  if (kind == ECastKind::kBool && *variantPrefix) what = "variant case";
  return stored || CastFail(kind, "cannot set value (" + prefix + what + ")");
}

// Unwraps the source first, by calling itself, so nested variants are followed to the innermost
// variable. Only then is the destination looked at.
bool CastMember(ECastKind kind, QevHVar dest, int32_t target, QevHVar src) {
  const int32_t srcType = g_ExtAPI.var_GetTypeID(src);
  if (srcType == QEV_TYPE_VARIANT) {
    QevHVar inner = g_ExtAPI.var_GetDataPtr(src);
    if (!inner) return CastFail(kind, "cannot retrieve variant src data");
    if (CastMember(kind, dest, target, inner)) return true;
    // Indexed by the kind, so the order must follow ECastKind. kNone would lie past the end;
    // QevVarCast keeps it out.
    static const char* const kCalls[] = {"VarCastBool", "VarCastChar", "VarCastInt", "VarCastFloat", "VarCastString"};
    CastLog(kind, std::string("call to ") + kCalls[int(kind)] + " failed for variant object");
    return false;
  }
  SCastValue value;
  // The source is read before the destination is touched, so a refused type leaves dest as it was.
  if (!ReadSource(kind, srcType, src, value)) {
    CastLog(kind, Format("unsupported input variable type '%s'/%d", PluginTypeName(srcType), srcType));
    return false;
  }
  const int32_t destType = g_ExtAPI.var_GetTypeID(dest);
  if (destType == QEV_TYPE_VARIANT) {
    QevHVar inner = g_ExtAPI.var_GetDataPtr(dest);
    if (!inner) return CastFail(kind, "cannot retrieve variant data");
    // The inner variable takes on the target type: a variant holding an int becomes a float for a
    // float target. It is remade only if the type differs.
    if (g_ExtAPI.var_GetTypeID(inner) != target && !g_ExtAPI.var_ReInit(inner, target))
      return CastFail(kind, "cannot reinitialise variant data");
    return StoreValue(kind, inner, target, src, value, "variant/");
  }
  // The kind must match, not the exact type. A short destination passes for an int target, and the
  // value is then cut to the short's width, because destType is handed on and not target.
  if (!IsTargetOf(kind, destType)) {
    CastLog(kind, Format("unsupported output variable type '%s'/%d", PluginTypeName(destType), destType));
    return false;
  }
  return StoreValue(kind, dest, destType, src, value, "");
}

}  // namespace

// The integer widths share one kind because reading is the same for them; only StoreValue tells
// them apart.
ECastKind CastKindOf(int32_t target) {
  switch (target) {
    case QEV_TYPE_BOOL: return ECastKind::kBool;
    case QEV_TYPE_CHAR: return ECastKind::kChar;
    case QEV_TYPE_BYTE:
    case QEV_TYPE_SHORT:
    case QEV_TYPE_INT:
    case QEV_TYPE_INT64:
    case QEV_TYPE_SBYTE:
    case QEV_TYPE_USHORT:
    case QEV_TYPE_UINT: return ECastKind::kInt;
    case QEV_TYPE_FLOAT:
    case QEV_TYPE_DOUBLE: return ECastKind::kFloat;
    case QEV_TYPE_STRING: return ECastKind::kString;
    default: return ECastKind::kNone;
  }
}

bool CastRead(ECastKind kind, QevHVar src, SCastValue& out) {
  int32_t type = g_ExtAPI.var_GetTypeID(src);
  // Follows nested variants down to the value, as CastMember does by recursion.
  while (type == QEV_TYPE_VARIANT) {
    src = g_ExtAPI.var_GetDataPtr(src);
    type = g_ExtAPI.var_GetTypeID(src);
  }
  if (kind == ECastKind::kNone || !src || !ReadSource(kind, type, src, out)) {
    if (kind != ECastKind::kNone)
      CastLog(kind, Format("unsupported input variable type '%s'/%d", PluginTypeName(type), type));
    return false;
  }
  return true;
}

// Returns false without a log line for a target that has no kind or a null handle. The functions
// behind it rely on this check.
bool QevVarCast(QevHVar dest, int32_t target, QevHVar src) {
  const ECastKind kind = CastKindOf(target);
  if (kind == ECastKind::kNone || !dest || !src) return false;
  return CastMember(kind, dest, target, src);
}

// For example 200 as an sbyte gives -56, and -1 as a uint gives 4294967295. A 64-bit integer comes
// back unchanged, and so does the value for a type that is not listed.
int64_t WrapToType(int32_t type, int64_t value) {
  switch (type) {
    case QEV_TYPE_CHAR:
    case QEV_TYPE_SBYTE: return int8_t(value);
    case QEV_TYPE_BYTE: return uint8_t(value);
    case QEV_TYPE_SHORT: return int16_t(value);
    case QEV_TYPE_USHORT: return uint16_t(value);
    case QEV_TYPE_INT: return int32_t(value);
    case QEV_TYPE_UINT: return uint32_t(value);
    default: return value;
  }
}

// Bool, handles and ids are not integers here, even though the int cast reads variable and map
// ids.
bool IsIntegerType(int32_t type) {
  switch (type) {
    case QEV_TYPE_CHAR:
    case QEV_TYPE_SBYTE:
    case QEV_TYPE_BYTE:
    case QEV_TYPE_SHORT:
    case QEV_TYPE_USHORT:
    case QEV_TYPE_INT:
    case QEV_TYPE_UINT:
    case QEV_TYPE_INT64: return true;
    default: return false;
  }
}
bool IsFloatType(int32_t type) { return type == QEV_TYPE_FLOAT || type == QEV_TYPE_DOUBLE; }
bool IsUnsignedType(int32_t type) { return type == QEV_TYPE_BYTE || type == QEV_TYPE_USHORT || type == QEV_TYPE_UINT; }

}  // namespace vorn::quenta
