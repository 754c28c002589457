#pragma once
// Quenta's registered functions: one row each (registered name, export,
// result type, prototype), the table that ExtInitPlugin registers and that
// tests register in-process. Every export has the registry's calling form.
#include <cstdint>
#include <initializer_list>
#include <span>

#include "plugins/api/PluginTypes.h"
#include "plugins/api/QevApi.h"

// The one-argument maths members, X(export, script name, argument name,
// value of the argument x): registered as "Quenta.stdlib.<script name>",
// double (double <argument name>).
#define QUENTA_MATH1_EXPORTS(X)                      \
  X(ExtMathSin, "sin", "angle", std::sin(x))         \
  X(ExtMathCos, "cos", "angle", std::cos(x))         \
  X(ExtMathTan, "tan", "angle", std::tan(x))         \
  X(ExtMathAsin, "asin", "value", std::asin(x))      \
  X(ExtMathAcos, "acos", "value", std::acos(x))      \
  X(ExtMathAtan, "atan", "value", std::atan(x))      \
  X(ExtMathSqrt, "sqrt", "value", std::sqrt(x))      \
  X(ExtMathLog, "log", "value", std::log(x))         \
  X(ExtMathLog10, "log10", "value", std::log10(x))   \
  X(ExtMathDegToRad, "DegToRad", "deg", DegToRad(x)) \
  X(ExtMathRadToDeg, "RadToDeg", "rad", RadToDeg(x))

// The other exports, X(export name).
// clang-format off
#define QUENTA_EXPORTS(X) \
  X(ExtRunScript) X(ExtRunScriptEx) X(ExtRunScript2) X(ExtRunScriptUI) X(ExtRunScriptFile) X(ExtRunScriptFileUI) \
  X(ExtTestCompile) X(ExtLoadScript) X(ExtWikiPage) \
  X(ExtNew) X(ExtDel) X(ExtSetV) X(ExtIsDef) X(ExtCast) X(ExtGetLineNo) X(ExtGetWorkingDir) X(ExtSetWorkingDir) \
  X(ExtGetScriptFilename) X(ExtAssert) X(ExtReturn) X(ExtLangRunScriptFile) X(ExtGetMap) X(ExtGetFormat) X(ExtGetVar) \
  X(ExtIncr) X(ExtDecr) X(ExtAdd) X(ExtSub) X(ExtMul) X(ExtDiv) X(ExtMod) X(ExtMax) X(ExtMin) \
  X(ExtNot) X(ExtAnd) X(ExtOr) X(ExtXor) X(ExtIsEq) X(ExtIsNeq) X(ExtIsGt) X(ExtIsLt) \
  X(ExtEcho) X(ExtFopen) X(ExtFopen_s) X(ExtFclose) X(ExtFtell) X(ExtFseek) X(ExtRewind) X(ExtFwrite) X(ExtFread) \
  X(ExtFgetc) X(ExtFputc) \
  X(ExtMathPow) X(ExtSrand) X(ExtRand) X(ExtFrand) X(ExtAbsrand) \
  X(ExtStrlen) X(ExtStrcmp) X(ExtStresc) X(ExtStrfind) X(ExtStrreplace) X(ExtStrupper) X(ExtStrlower) X(ExtStrsub) \
  X(ExtStrleft) X(ExtStrright) X(ExtStrcat) X(ExtEditUI) X(ExtMessageBox)
// clang-format on

extern "C" {
#define QUENTA_DECLARE_EXPORT(name, ...) QEV_EXPORT bool name(QevHVar hRval, QevHVar hArgs);
QUENTA_EXPORTS(QUENTA_DECLARE_EXPORT)
QUENTA_MATH1_EXPORTS(QUENTA_DECLARE_EXPORT)
#undef QUENTA_DECLARE_EXPORT
// The plug-in's binding (QuentaModule.cpp).
QEV_EXPORT bool ExtInitPlugin(QevLookupProc lookup, QevHVar hID);
}

namespace vorn::quenta {

struct SQuentaArg {
  int32_t type;
  const char* name;
};

struct SQuentaFunc {
  const char* fullName;  // null: registered with qevfunc.LoadFunc under "Quenta.<export>"
  const char* exportName;
  ::QevFuncProc proc;  // the plug-in's calling form, not the host's vorn::QevFuncProc
  int32_t returnType;
  std::initializer_list<SQuentaArg> args;
};

std::span<const SQuentaFunc> QuentaFunctions();

// The menu items of the plug-in's Extensions submenu: function (relative to
// the plug-in), caption.
struct SQuentaMenuItem {
  const char* funcName;
  const char* caption;
};
std::span<const SQuentaMenuItem> QuentaMenuItems();

// What ExtInitPlugin does after binding: every row registered, every menu
// item added, their own results ignored.
void RegisterQuenta();

}  // namespace vorn::quenta
