// Registration: one table of the registered functions and the menu items.
#include "plugins/Quenta/QuentaExports.h"
#include "plugins/api/CqVar.h"

namespace vorn::quenta {

namespace {

// Caption only. The function that the entry calls is named in a separate column of kMenuItems, so
// this text can change without touching that link.
constexpr const char* kMenuRunScript = "Run script";

// Builds one kFunctions row for a function that takes a double and returns one. The script name
// must be a string literal, since it is joined to the "Quenta.stdlib." prefix by literal
// concatenation. Made-up arguments ExtMathFoo, "foo" and "x" would give {"Quenta.stdlib.foo",
// "ExtMathFoo", &ExtMathFoo, kDouble, {{kDouble, "x"}}}. Further columns from the list macro are
// swallowed by the variadic part. Each row brings its own trailing comma, so the list macro must
// not put commas between rows.
#define QUENTA_MATH1_ROW(exportName, script, argName, ...) \
  {"Quenta.stdlib." script, #exportName, &exportName, kDouble, {{kDouble, argName}}},

// One row per registered function name: the name scripts use, the export's name, its address, the
// return type and the arguments in call order. Position counts: ExtRunScriptEx reads script, file
// name and working folder as arguments 0, 1 and 2, so a reordered row would mix them up. Rows
// under "Quenta.intrinsic." take hScript first; rows under "Quenta.stdlib." do not. A null name
// means registration by export name alone. Two names may share one export, as stresc and sesc do.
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
    // Echo and files
    {"Quenta.stdlib.echo", "ExtEcho", &ExtEcho, kVoid, {{kString, "text"}}},
    {"Quenta.stdlib.fopen", "ExtFopen", &ExtFopen, kVoidPtr, {{kString, "FileName"}, {kString, "Mode"}}},
    {"Quenta.stdlib.fopen_s",
     "ExtFopen_s",
     &ExtFopen_s,
     kBool,
     {{kVarRef, "hFile"}, {kString, "FileName"}, {kString, "Mode"}}},
    {"Quenta.stdlib.fclose", "ExtFclose", &ExtFclose, kBool, {{kVoidPtr, "hFile"}}},
    {"Quenta.stdlib.ftell", "ExtFtell", &ExtFtell, kInt64, {{kVoidPtr, "hFile"}}},
    {"Quenta.stdlib.fseek", "ExtFseek", &ExtFseek, kBool, {{kVoidPtr, "hFile"}, {kInt64, "Offset"}, {kInt, "Origin"}}},
    {"Quenta.stdlib.rewind", "ExtRewind", &ExtRewind, kVoid, {{kVoidPtr, "hFile"}}},
    {"Quenta.stdlib.fwrite", "ExtFwrite", &ExtFwrite, kBool, {{kVoidPtr, "hFile"}, {kVarRef, "Data"}}},
    {"Quenta.stdlib.fread", "ExtFread", &ExtFread, kBool, {{kVoidPtr, "hFile"}, {kVarRef, "Data"}}},
    {"Quenta.stdlib.fgetc", "ExtFgetc", &ExtFgetc, kInt, {{kVoidPtr, "hFile"}}},
    {"Quenta.stdlib.fputc", "ExtFputc", &ExtFputc, kBool, {{kVoidPtr, "hFile"}, {kInt, "char"}}},
    // Maths (the one-argument members close the table) and random numbers
    {"Quenta.stdlib.pow", "ExtMathPow", &ExtMathPow, kDouble, {{kDouble, "base"}, {kDouble, "expon"}}},
    {"Quenta.stdlib.srand", "ExtSrand", &ExtSrand, kVoid, {{kUInt, "seed"}}},
    {"Quenta.stdlib.rand", "ExtRand", &ExtRand, kInt, {}},
    {"Quenta.stdlib.frand", "ExtFrand", &ExtFrand, kFloat, {}},
    {"Quenta.stdlib.absrand", "ExtAbsrand", &ExtAbsrand, kFloat, {}},
    // Strings and dialogs
    {"Quenta.stdlib.strlen", "ExtStrlen", &ExtStrlen, kInt, {{kString, "Text"}}},
    {"Quenta.stdlib.strcmp", "ExtStrcmp", &ExtStrcmp, kInt, {{kString, "String1"}, {kString, "String2"}}},
    {"Quenta.stdlib.stresc", "ExtStresc", &ExtStresc, kString, {{kString, "Text"}}},
    {"Quenta.stdlib.sesc", "ExtStresc", &ExtStresc, kString, {{kString, "Text"}}},
    {"Quenta.stdlib.strfind",
     "ExtStrfind",
     &ExtStrfind,
     kInt,
     {{kString, "Text"}, {kString, "TextToFind"}, {kInt, "StartAt"}}},
    {"Quenta.stdlib.strreplace",
     "ExtStrreplace",
     &ExtStrreplace,
     kString,
     {{kString, "Text"}, {kString, "Old"}, {kString, "New"}}},
    {"Quenta.stdlib.strupper", "ExtStrupper", &ExtStrupper, kString, {{kString, "Text"}}},
    {"Quenta.stdlib.strlower", "ExtStrlower", &ExtStrlower, kString, {{kString, "Text"}}},
    {"Quenta.stdlib.strsub",
     "ExtStrsub",
     &ExtStrsub,
     kString,
     {{kString, "Text"}, {kInt, "StartAt"}, {kInt, "nChars"}}},
    {"Quenta.stdlib.strleft", "ExtStrleft", &ExtStrleft, kString, {{kString, "Text"}, {kInt, "nChars"}}},
    {"Quenta.stdlib.strright", "ExtStrright", &ExtStrright, kString, {{kString, "Text"}, {kInt, "nChars"}}},
    {"Quenta.stdlib.strcat", "ExtStrcat", &ExtStrcat, kString, {{kString, "String1"}, {kString, "String2"}}},
    {"Quenta.stdlib.EditUI", "ExtEditUI", &ExtEditUI, kBool, {{kHVar, "hVar"}, {kString, "Prompt"}}},
    {"Quenta.stdlib.MessageBox", "ExtMessageBox", &ExtMessageBox, kUInt, {{kString, "Message"}, {kUInt, "Style"}}},
    QUENTA_MATH1_EXPORTS(QUENTA_MATH1_ROW)};
#undef QUENTA_MATH1_ROW

// The table has no column for arguments, so an entry suits only a function that finds its own
// input, as ExtRunScriptUI does with its prompt and ExtRunScriptFileUI with its file dialog.
const SQuentaMenuItem kMenuItems[] = {
    {"RunScriptUI", kMenuRunScript}, {"RunScriptFileUI", "Run script file"}, {"ExtWikiPage", "Visit project page"}};

}  // namespace

// The span covers a table with static storage, so the caller frees nothing and may keep it. Its
// length follows the table: a new row shows up here and in RegisterQuenta with no count to adjust.
std::span<const SQuentaFunc> QuentaFunctions() { return kFunctions; }
// Same lifetime as the function table; the entries stand in the order in which RegisterQuenta adds
// them.
std::span<const SQuentaMenuItem> QuentaMenuItems() { return kMenuItems; }

// Walks both tables and hands the rows to the host. Each function gets an argument prototype built
// from its row and is registered by full name when it has one, otherwise by export name. The
// address column plays no part here.
void RegisterQuenta() {
  CqList proto;
  for (const SQuentaFunc& row : kFunctions) {
    // One prototype list serves all rows, so it must be emptied first. Otherwise the arguments
    // would pile up: RunScript leaves one, and RunScriptEx would be registered with four instead
    // of three.
    proto.DelAll();
    // Items are created in table order, the order in which the functions read them by index. A row
    // without arguments, such as RunScriptUI, still passes the handle of the emptied list.
    for (const SQuentaArg& arg : row.args) proto.CreateItem(arg.type, arg.name);
    // A fresh object for each row. Only ExtWikiPage has a null full name and takes the LoadFunc
    // branch; the macro rows carry their prefix and take the other.
    CqFunc func;
    if (row.fullName)
      func.LoadFuncEx(row.fullName, row.exportName, row.returnType, proto.GetHandle());
    else
      func.LoadFunc(row.exportName, row.returnType, proto.GetHandle());
  }
  // Comes after the loop, so each function has been offered to the host before the first menu
  // entry that names one.
  for (const SQuentaMenuItem& item : kMenuItems) g_ExtAPI.menu_AddItem(item.funcName, item.caption);
}

}  // namespace vorn::quenta
