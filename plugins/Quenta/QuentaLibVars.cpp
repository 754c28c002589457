// The intrinsics (functions that see the running script) and the variable
// functions; the escape translation of string literals.
#include <sys/stat.h>

#include "plugins/Quenta/QuentaCast.h"
#include "plugins/Quenta/QuentaExports.h"
#include "plugins/Quenta/QuentaLib.h"
#include "plugins/api/PluginMsgBox.h"

namespace vorn::quenta {

// Accepts string variables only and converts nothing: a number passed where a text is expected
// makes the read fail. The text is copied, so the result does not depend on the argument
// afterwards, and on failure out keeps its old content.
bool CLibCall::GetText(int index, std::string& out) const {
  QevHVar item = Item(index);
  const char* text = item && g_ExtAPI.var_GetTypeID(item) == QEV_TYPE_STRING ? g_ExtAPI.str_GetText(item) : nullptr;
  if (!text) return false;
  out = text;
  return true;
}

// Intrinsics that work on the running script receive its handle as item 0, so their own arguments
// start at item 1. The three failures have separate reasons, and the comma expressions report
// first and then yield nullptr; a caller just has to stop on null without reporting again.
CqScript* CLibCall::Script() const {
  void* address = nullptr;
  if (!Get(0, QEV_TYPE_VOIDPTR, &address)) return Fail("cannot get hScript"), nullptr;
  if (!address) return Fail("null script handle"), nullptr;
  // Only a script state alive now: a script can hand any voidptr here by
  // calling the intrinsic by its full name.
  if (!CqScript::IsLive(address)) return Fail("invalid script handle"), nullptr;
  // The cast comes after the IsLive test because until then address is just a number from the
  // script and must not be dereferenced.
  return static_cast<CqScript*>(address);
}

namespace {

bool IsFile(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file passes, while folders and devices do
  // not. An empty path is refused without asking the system.
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Gives a folder to which "/" and a name can be appended: "/a/b" gives "/a", "/b" gives "/" and a
// bare "b" gives ".", the current folder of the process.
std::string DirOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A relative script name against the working folder, the calling script's
// folder and the resources' Scripts folder, in that order.
bool ResolveScriptPath(const CqScript& script, const std::string& name, std::string& path) {
  // An absolute name is accepted without looking at the disk; ExtLangRunScriptFile tests the file
  // afterwards.
  if (IsAbsolutePath(name)) {
    path = name;
    return true;
  }
  // The assignment inside the IsFile call leaves the candidate in path, so the first hit is
  // already the result. After a false return path may hold the last candidate tried, so it is of
  // use only after true. An empty workingDir or fileName skips its step; otherwise the candidate
  // would begin at the root folder.
  if (!script.workingDir.empty() && IsFile(path = script.workingDir + "/" + name)) return true;
  if (!script.fileName.empty() && IsFile(path = DirOf(script.fileName) + "/" + name)) return true;
  std::string resources;
  return GetResourcesPath(resources, nullptr) && !resources.empty() && IsFile(path = resources + "/Scripts/" + name);
}

// The handle argument of an intrinsic's caller-side name and a result.
template <class Fn>
bool Intrinsic(const char* name, QevHVar hRval, QevHVar hArgs, Fn&& body) {
  // The script handle is not read here: a body that needs it calls call.Script() itself. That is
  // why functions without a handle, such as ExtSetV and ExtCast, can share this wrapper and count
  // their arguments from item 0.
  return Guarded(name, [&] {
    CLibCall call(name, hRval, hArgs);
    return body(call);
  });
}

// The text rval intrinsics: an empty text first, then the script's text.
bool TextIntrinsic(const char* name, QevHVar hRval, QevHVar hArgs, std::string CqScript::*member) {
  // The member pointer picks which string of the script is returned, so the file name and the
  // working folder share one body. Without a live script the rval stays the empty text.
  return Intrinsic(name, hRval, hArgs, [&](CLibCall& call) {
    if (!call.SetRvalText("")) return call.Fail("cannot attach rval");
    CqScript* script = call.Script();
    return script && call.SetRvalText(script->*member);
  });
}

}  // namespace

}  // namespace vorn::quenta

using namespace vorn;
using namespace vorn::quenta;

extern "C" {

bool ExtNew(QevHVar hRval, QevHVar hArgs) {
  return Intrinsic("new", hRval, hArgs, [&](CLibCall& call) {
    const QevHVar null = nullptr;
    // The null handle goes in first, so a script that ignores a failed call finds null in the
    // result and not a stale handle.
    if (!call.SetRval(QEV_TYPE_HVAR, &null)) return call.Fail("cannot set rvalue");
    CqScript* script = call.Script();
    if (!script) return false;
    int32_t type = 0;
    if (!call.Get(1, QEV_TYPE_VARID, &type)) return call.Fail("cannot get var type");
    // The variable is created through the script, not directly through the host, since ExtDel
    // later asks the same script whether the handle is one it may delete.
    QevHVar made = script->NewVariable(type);
    if (!made) {
      script->ReportError("cannot create variable");
      return false;
    }
    return call.SetRval(QEV_TYPE_HVAR, &made) || call.Fail("cannot set rvalue (2)");
  });
}

bool ExtDel(QevHVar hRval, QevHVar hArgs) {
  return Intrinsic("delete", hRval, hArgs, [&](CLibCall& call) {
    CqScript* script = call.Script();
    if (!script) return false;
    QevHVar target = nullptr;
    if (!call.Get(1, QEV_TYPE_HVAR, &target)) return call.Fail("cannot get var handle");
    // Only what `new` made in this run: the host keeps pointers to its own
    // variables (maps, settings), and deleting one would leave them dangling.
    switch (target ? script->DeleteVariable(target) : CqScript::EDelete::kAlreadyDeleted) {
      case CqScript::EDelete::kDeleted: return true;
      case CqScript::EDelete::kNotOurs: script->ReportError("cannot delete variable"); return false;
      default: script->ReportError("invalid variable handle"); return false;
    }
  });
}

bool ExtIsDef(QevHVar hRval, QevHVar hArgs) {
  return Guarded("isdef", [] { return Fail("isdef", "function presently disabled"); });
}

bool ExtReturn(QevHVar hRval, QevHVar hArgs) {
  return Intrinsic("Return", hRval, hArgs, [&](CLibCall& call) {
    CqScript* script = call.Script();
    if (!script) return false;
    QevHVar variant = call.Item(1);
    if (!variant) return call.Fail("cannot get rval variant");
    // The value arrives wrapped in a variant, so the type and the data to return are those of the
    // inner variable.
    QevHVar inner = g_ExtAPI.var_GetDataPtr(variant);
    if (!inner) return call.Fail("cannot get rval from variant");
    const int32_t type = g_ExtAPI.var_GetTypeID(inner);
    if (!type) return call.Fail("invalid rval type");
    QevHVar rval = script->GetReturnValue();
    // The script's return variable takes on the type of the returned value; it is rebuilt only if
    // the types differ, as CopyValue below works between equal types.
    if (g_ExtAPI.var_GetTypeID(rval) != type && !g_ExtAPI.var_ReInit(rval, type))
      return call.Fail("call to ReInit failed for script rval");
    // A void return has no value to copy, so setting the type is enough.
    if (type != QEV_TYPE_VOID && !g_ExtAPI.var_CopyValue(rval, inner)) return call.Fail("call to CopyValue failed");
    // The flags are set last, so a return that failed to copy its value does not count as one.
    // ExtAssert sets abortFlag alone, which lets returnFlag tell a return from a stop by
    // assertion.
    script->abortFlag = script->returnFlag = true;
    return true;
  });
}

bool ExtGetLineNo(QevHVar hRval, QevHVar hArgs) {
  return Intrinsic("GetLineNo", hRval, hArgs, [&](CLibCall& call) {
    CqScript* script = call.Script();
    if (!script) return false;
    const int32_t line = script->curLine;
    return call.SetRval(QEV_TYPE_INT, &line) || call.Fail("cannot set return value");
  });
}

bool ExtGetScriptFilename(QevHVar hRval, QevHVar hArgs) {
  return TextIntrinsic("GetScriptFilename", hRval, hArgs, &CqScript::fileName);
}

bool ExtGetWorkingDir(QevHVar hRval, QevHVar hArgs) {
  return TextIntrinsic("GetWorkingDir", hRval, hArgs, &CqScript::workingDir);
}

bool ExtSetWorkingDir(QevHVar hRval, QevHVar hArgs) {
  return Intrinsic("SetWorkingDir", hRval, hArgs, [&](CLibCall& call) {
    const uint8_t no = 0, yes = 1;
    if (!call.SetRval(QEV_TYPE_BOOL, &no)) return call.Fail("cannot set rvalue");
    CqScript* script = call.Script();
    if (!script) return false;
    std::string path;
    if (!call.GetText(1, path)) return call.Fail("cannot get arg string");
    // The path is kept as given and the folder of the process does not change. ResolveScriptPath
    // tries this folder first, and scripts started by ExtLangRunScriptFile are handed it; an empty
    // path makes ResolveScriptPath skip that step.
    script->workingDir = path;
    return call.SetRval(QEV_TYPE_BOOL, &yes) || call.Fail("cannot set rvalue");
  });
}

bool ExtAssert(QevHVar hRval, QevHVar hArgs) {
  return Intrinsic("Assert", hRval, hArgs, [&](CLibCall& call) {
    CqScript* script = call.Script();
    if (!script) return false;
    bool condition = false;
    if (!call.Get(1, QEV_TYPE_BOOL, &condition)) return call.Fail("cannot get condition");
    std::string message;
    // The message is read before the condition is tested, so a wrong message argument fails the
    // call even when the assertion holds.
    if (!call.GetText(2, message)) return call.Fail("cannot get message");
    if (condition) return true;
    const std::string text =
        message.empty() ? Format("Assertion failed on line %d", script->curLine)
                        : Format("\"%s\"\r\n\r\nAssertion failed on line %d", message.c_str(), script->curLine);
    ShowPluginMessageBox(text.c_str(), "Quenta", kQevBoxOk | kQevBoxIconError);
    // A failed assertion is still a successful call: the function returns true, and the script is
    // stopped through the flag once the box has been answered.
    script->abortFlag = true;
    return true;
  });
}

bool ExtLangRunScriptFile(QevHVar hRval, QevHVar hArgs) {
  return Intrinsic("ExtRunScriptFile", hRval, hArgs, [&](CLibCall& call) {
    const uint8_t no = 0;
    if (!call.SetRval(QEV_TYPE_BOOL, &no)) return call.Fail("cannot set rval");
    if (!hArgs) return call.Fail("cannot get arg list");
    CqScript* script = call.Script();
    if (!script) return false;
    std::string name;
    if (!call.GetText(1, name)) return call.Fail("cannot get script filename");
    QevHVar target = nullptr;
    // Item 2 is a reference to the caller's variable, which is handed to the run as the place for
    // the script's return value. The bool rval tells separately whether the script ran.
    if (!call.Get(2, QEV_TYPE_VARREF, &target) || !target) return call.Fail("cannot get return var handle");
    std::string path;
    if (!ResolveScriptPath(*script, name, path)) return call.Fail("cannot resolve relative path");
    // Needed for absolute names, which ResolveScriptPath lets through untested; a relative name
    // has passed this test already.
    if (!IsFile(path)) return call.Fail("cannot find script file");
    std::string text;
    if (!ReadScriptFile(path, text)) return call.Fail("file not found");
    // The run gets a pointer to this copy and not to the caller's own member, which
    // ExtSetWorkingDir can reassign.
    const std::string workingDir = script->workingDir;
    // A script that ran without success is not a failure of this call: the rval becomes false and
    // the calling script can test it.
    const uint8_t ran = RunScriptInDir(target, text, &path, &workingDir);
    return call.SetRval(QEV_TYPE_BOOL, &ran) || call.Fail("cannot set rval (2)");
  });
}

bool ExtSetV(QevHVar hRval, QevHVar hArgs) {
  return Intrinsic("set", hRval, hArgs, [&](CLibCall& call) {
    const QevHVar null = nullptr;
    if (!call.SetRval(QEV_TYPE_VARREF, &null)) return call.Fail("cannot set rvalue");
    QevHVar target = nullptr;
    if (!call.Get(0, QEV_TYPE_VARREF, &target)) return call.Fail("cannot get varref");
    if (!target) return call.Fail("cannot get var from varref");
    // The target decides the type: its id is read first, and the value is fitted to it, never the
    // other way round.
    const int32_t targetType = g_ExtAPI.var_GetTypeID(target);
    if (!targetType) return call.Fail("invalid var type");
    QevHVar value = call.Item(1);
    if (!value || g_ExtAPI.var_GetTypeID(value) != QEV_TYPE_VARIANT) {
      g_ExtAPI.ReportError("Quenta::sev error:\r\n - value variable is incorrect type (must be variant)");
      return false;
    }
    // As in ExtReturn, the value comes in a variant, and the inner variable supplies type and
    // data.
    QevHVar inner = g_ExtAPI.var_GetDataPtr(value);
    if (!inner) return call.Fail("invalid hValueVar argument handle");
    const int32_t valueType = g_ExtAPI.var_GetTypeID(inner);
    // Equal types are copied directly; for the others QevVarCast has to convert, and if it cannot,
    // the message names both types with their ids.
    if (valueType == targetType) {
      if (!g_ExtAPI.var_CopyValue(target, inner)) return call.Fail("cannot copy var value");
    } else if (!QevVarCast(target, targetType, inner)) {
      return call.Fail(Format("value var is wrong type and auto-cast failed (%s/%d expected, %s/%d found)",
                              PluginTypeName(targetType), targetType, PluginTypeName(valueType), valueType));
    }
    // The rval refers to the target itself, so the result of an assignment leads back to the
    // variable just set.
    return call.SetRval(QEV_TYPE_VARREF, &target) || call.Fail("cannot set rvalue");
  });
}

bool ExtCast(QevHVar hRval, QevHVar hArgs) {
  return Intrinsic("cast", hRval, hArgs, [&](CLibCall& call) {
    // The result is built inside the variant the caller supplied, so the rval must already be one;
    // there is no default value to set first.
    if (g_ExtAPI.var_GetTypeID(hRval) != QEV_TYPE_VARIANT) return call.Fail("invalid rval type");
    QevHVar inner = g_ExtAPI.var_GetDataPtr(hRval);
    if (!inner) return call.Fail("cannot rval inner var");
    int32_t type = 0;
    if (!call.Get(0, QEV_TYPE_VARID, &type)) return call.Fail("cannot get var type");
    QevHVar source = nullptr;
    if (!call.Get(1, QEV_TYPE_VARREF, &source) || !source) return call.Fail("cannot get varref");
    // The inner variable must have the requested type before QevVarCast writes to it. If it has
    // that type already, the rebuild is skipped.
    if (g_ExtAPI.var_GetTypeID(inner) != type && !g_ExtAPI.var_ReInit(inner, type))
      return call.Fail("cannot reinitialsie variable");
    return QevVarCast(inner, type, source) || call.Fail("cannot cast variable");
  });
}

bool ExtGetVar(QevHVar hRval, QevHVar hArgs) {
  return Intrinsic("ExtGetVar", hRval, hArgs, [&](CLibCall& call) {
    QevHVar found = nullptr;
    if (!call.SetRval(QEV_TYPE_HVAR, &found)) return call.Fail("cannot set rval");
    std::string name;
    if (!call.GetText(0, name)) return call.Fail("cannot get var name");
    // A null from the lookup is passed on as a null handle and the call still succeeds, so the
    // script has to test the handle. ExtGetMap and ExtGetFormat answer in the same way.
    found = g_ExtAPI.var_GetVar(name.c_str());
    return call.SetRval(QEV_TYPE_HVAR, &found) || call.Fail("cannot set rval (2)");
  });
}

bool ExtGetMap(QevHVar hRval, QevHVar hArgs) {
  return Intrinsic("GetMap", hRval, hArgs, [&](CLibCall& call) {
    QevHVar map = nullptr;
    if (!call.SetRval(QEV_TYPE_HVAR, &map)) return call.Fail("cannot set rval");
    std::string name;
    if (!call.GetText(0, name)) return call.Fail("cannot get map name");
    map = g_ExtAPI.project_GetMap(name.c_str());
    return call.SetRval(QEV_TYPE_HVAR, &map) || call.Fail("cannot set rval (2)");
  });
}

bool ExtGetFormat(QevHVar hRval, QevHVar hArgs) {
  return Intrinsic("GetFormat", hRval, hArgs, [&](CLibCall& call) {
    QevHVar format = nullptr;
    if (!call.SetRval(QEV_TYPE_HVAR, &format)) return call.Fail("cannot set rval");
    std::string name, ext;
    int32_t mapType = 0;
    if (!call.GetText(0, name)) return call.Fail("cannot get map name");
    if (!call.Get(1, QEV_TYPE_MAPID, &mapType)) return call.Fail("cannot get map type");
    if (!call.GetText(2, ext)) return call.Fail("cannot get file ext");
    // Name, map type and extension are used together for the lookup, so all three are read before
    // it and a missing one fails with its own reason.
    format = g_ExtAPI.format_GetFormatByExt(name.c_str(), mapType, ext.c_str());
    return call.SetRval(QEV_TYPE_HVAR, &format) || call.Fail("cannot set rval (2)");
  });
}

bool ExtStresc(QevHVar hRval, QevHVar hArgs) {
  return Intrinsic("stresc", hRval, hArgs, [&](CLibCall& call) {
    std::string text;
    if (!call.GetText(0, text)) return call.Fail("cannot get input string");
    std::string out;
    // An escape turns two bytes into one and other bytes are copied singly, so the output never
    // outgrows the input.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      // A backslash at the very end has no partner and is copied as it stands.
      if (c != '\\' || i + 1 == text.size()) {
        out += c;
        continue;
      }
      // The increment consumes the second byte of the pair, so it cannot start another escape: two
      // backslashes followed by n give one backslash and the letter n, not a line feed.
      const char next = text[++i];
      switch (next) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default:
          // The signed cast makes the printed code the same whether char is signed or not: byte
          // 0xE9 prints as -23. The call fails before the rval is written.
          return call.Fail(
              Format("unrecognised escape sequence '\\%c' (%d)", next, int(static_cast<signed char>(next))));
      }
    }
    return call.SetRvalText(out) || call.Fail("cannot set output string");
  });
}

}  // extern "C"
