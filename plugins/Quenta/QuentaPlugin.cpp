// Registration: one table of the registered functions and the menu items.
#include "plugins/Quenta/QuentaExports.h"
#include "plugins/api/CqVar.h"

namespace vorn::quenta {

namespace {

constexpr const char* kMenuRunScript = "Run script";

const SQuentaFunc kFunctions[] = {
    // Entry points
    {"Quenta.RunScript", "ExtRunScript", &ExtRunScript, kVoid, {{kString, "ScriptStr"}}},
    {"Quenta.RunScriptEx",
     "ExtRunScriptEx",
     &ExtRunScriptEx,
     kVoid,
     {{kString, "ScriptStr"}, {kString, "FileName"}, {kString, "WorkingDir"}}},
    {"Quenta.RunScript2", "ExtRunScript2", &ExtRunScript2, kVoid, {{kString, "ScriptStr"}, {kHVar, "hOptions"}}},
    {"Quenta.RunScriptUI", "ExtRunScriptUI", &ExtRunScriptUI, kVoid, {}},
    {"Quenta.RunScriptFile", "ExtRunScriptFile", &ExtRunScriptFile, kVoid, {{kString, "FileName"}}},
    {"Quenta.RunScriptFileUI", "ExtRunScriptFileUI", &ExtRunScriptFileUI, kVoid, {}},
    {"Quenta.TestCompile", "ExtTestCompile", &ExtTestCompile, kBool, {{kString, "ScriptStr"}}},
    {"Quenta.LoadScript", "ExtLoadScript", &ExtLoadScript, kVoid, {{kString, "FileName"}}},
    {nullptr, "ExtWikiPage", &ExtWikiPage, kVoid, {}},
    // Intrinsics and variable functions
    {"Quenta.intrinsic.new", "ExtNew", &ExtNew, kHVar, {{kVoidPtr, "hScript"}, {kVarID, "type"}}},
    {"Quenta.intrinsic.delete", "ExtDel", &ExtDel, kVoid, {{kVoidPtr, "hScript"}, {kHVar, "pvar"}}},
    {"Quenta.stdlib.set", "ExtSetV", &ExtSetV, kVarRef, {{kVarRef, "var"}, {kVariant, "value"}}},
    {"Quenta.intrinsic.isdef", "ExtIsDef", &ExtIsDef, kBool, {{kVoidPtr, "hScript"}, {kString, "name"}}},
    {"Quenta.stdlib.cast", "ExtCast", &ExtCast, kVariant, {{kVarID, "type"}, {kVarRef, "var"}}},
    {"Quenta.intrinsic.GetLineNo", "ExtGetLineNo", &ExtGetLineNo, kInt, {{kVoidPtr, "hScript"}}},
    {"Quenta.intrinsic.GetWorkingDir", "ExtGetWorkingDir", &ExtGetWorkingDir, kString, {{kVoidPtr, "hScript"}}},
    {"Quenta.intrinsic.SetWorkingDir",
     "ExtSetWorkingDir",
     &ExtSetWorkingDir,
     kBool,
     {{kVoidPtr, "hScript"}, {kString, "PathName"}}},
    {"Quenta.intrinsic.GetScriptFilename",
     "ExtGetScriptFilename",
     &ExtGetScriptFilename,
     kString,
     {{kVoidPtr, "hScript"}}},
    {"Quenta.intrinsic.assert",
     "ExtAssert",
     &ExtAssert,
     kVoid,
     {{kVoidPtr, "hScript"}, {kBool, "Condition"}, {kString, "Message"}}},
    {"Quenta.intrinsic.return", "ExtReturn", &ExtReturn, kVoid, {{kVoidPtr, "hScript"}, {kVariant, "ReturnVar"}}},
    {"Quenta.intrinsic.RunScriptFile",
     "ExtLangRunScriptFile",
     &ExtLangRunScriptFile,
     kBool,
     {{kVoidPtr, "hScript"}, {kString, "FileName"}, {kVarRef, "hReturnValue"}}},
    {"Quenta.stdlib.GetMap", "ExtGetMap", &ExtGetMap, kHVar, {{kString, "MapName"}}},
    {"Quenta.stdlib.GetFormat",
     "ExtGetFormat",
     &ExtGetFormat,
     kHVar,
     {{kString, "MapName"}, {kMapID, "MapType"}, {kString, "FileExt"}}},
    {"Quenta.stdlib.GetVar", "ExtGetVar", &ExtGetVar, kHVar, {{kString, "VarName"}}},
    // Arithmetic
    {"Quenta.stdlib.incr", "ExtIncr", &ExtIncr, kInt64, {{kVarRef, "var"}}},
    {"Quenta.stdlib.decr", "ExtDecr", &ExtDecr, kInt64, {{kVarRef, "var"}}},
    {"Quenta.stdlib.add", "ExtAdd", &ExtAdd, kVariant, {{kVariant, "arg1"}, {kVariant, "arg2"}}},
    {"Quenta.stdlib.sub", "ExtSub", &ExtSub, kVariant, {{kVariant, "arg1"}, {kVariant, "arg2"}}},
    {"Quenta.stdlib.mul", "ExtMul", &ExtMul, kVariant, {{kVariant, "arg1"}, {kVariant, "arg2"}}},
    {"Quenta.stdlib.div", "ExtDiv", &ExtDiv, kVariant, {{kVariant, "arg1"}, {kVariant, "arg2"}}},
    {"Quenta.stdlib.mod", "ExtMod", &ExtMod, kVariant, {{kVariant, "arg1"}, {kVariant, "arg2"}}},
    {"Quenta.stdlib.max", "ExtMax", &ExtMax, kVariant, {{kVariant, "arg1"}, {kVariant, "arg2"}}},
    {"Quenta.stdlib.min", "ExtMin", &ExtMin, kVariant, {{kVariant, "arg1"}, {kVariant, "arg2"}}},
    // Logic and comparison
    {"Quenta.stdlib.not", "ExtNot", &ExtNot, kBool, {{kBool, "arg"}}},
    {"Quenta.stdlib.and", "ExtAnd", &ExtAnd, kBool, {{kBool, "arg1"}, {kBool, "arg2"}}},
    {"Quenta.stdlib.or", "ExtOr", &ExtOr, kBool, {{kBool, "arg1"}, {kBool, "arg2"}}},
    {"Quenta.stdlib.xor", "ExtXor", &ExtXor, kBool, {{kBool, "arg1"}, {kBool, "arg2"}}},
    {"Quenta.stdlib.iseq", "ExtIsEq", &ExtIsEq, kBool, {{kVariant, "arg1"}, {kVariant, "arg2"}}},
    {"Quenta.stdlib.isneq", "ExtIsNeq", &ExtIsNeq, kBool, {{kVariant, "arg1"}, {kVariant, "arg2"}}},
    {"Quenta.stdlib.isgt", "ExtIsGt", &ExtIsGt, kBool, {{kVariant, "arg1"}, {kVariant, "arg2"}}},
    {"Quenta.stdlib.islt", "ExtIsLt", &ExtIsLt, kBool, {{kVariant, "arg1"}, {kVariant, "arg2"}}},
    // Strings (the escape translation that literals need)
    {"Quenta.stdlib.stresc", "ExtStresc", &ExtStresc, kString, {{kString, "Text"}}},
    {"Quenta.stdlib.sesc", "ExtStresc", &ExtStresc, kString, {{kString, "Text"}}},
};

const SQuentaMenuItem kMenuItems[] = {
    {"RunScriptUI", kMenuRunScript}, {"RunScriptFileUI", "Run script file"}, {"ExtWikiPage", "Visit project page"}};

}  // namespace

std::span<const SQuentaFunc> QuentaFunctions() { return kFunctions; }
std::span<const SQuentaMenuItem> QuentaMenuItems() { return kMenuItems; }

void RegisterQuenta() {
  CqList proto;
  for (const SQuentaFunc& row : kFunctions) {
    proto.DelAll();
    for (const SQuentaArg& arg : row.args) proto.CreateItem(arg.type, arg.name);
    CqFunc func;
    if (row.fullName)
      func.LoadFuncEx(row.fullName, row.exportName, row.returnType, proto.GetHandle());
    else
      func.LoadFunc(row.exportName, row.returnType, proto.GetHandle());
  }
  for (const SQuentaMenuItem& item : kMenuItems) g_ExtAPI.menu_AddItem(item.funcName, item.caption);
}

}  // namespace vorn::quenta
