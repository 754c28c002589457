/*
 * Turns typed C++ calls into host calls along three routes. Registered functions are looked up by
 * full name, given positional arguments and executed, and their answer is read from the attached
 * result; one-line commands go out as "qta" script text with a host variable to receive the
 * answer; the remaining helpers call g_ExtAPI directly. The bool wrappers fold a failed call into
 * false, so a caller cannot tell a lookup that failed from a function that answered false.
 * g_ExtAPI must have been bound by ExtInitPlugin before any of this runs.
 */
#include "plugins/Pomerane/PomeraneCalls.h"

#include <initializer_list>

namespace vorn::pomerane {

namespace {

// One positional argument of a registered call: its type id and value.
struct SArg {
  int32_t type;
  // The address of the argument, for handles too (&hf, not hf). It must point at a variable of the
  // kind that type names and stay valid until the call returns.
  const void* value;
};

// A registered function's bool answer: false when the lookup, an argument,
// the call or the read fails.
bool CallBool(const char* fullName, std::initializer_list<SArg> args) {
  CqFunc func;
  if (!func.GetFunc(fullName)) return false;
  int32_t index = 0;
  // The order in the braces is the function's parameter order, counted from 0. The first argument
  // refused ends the attempt before anything is executed.
  for (const SArg& arg : args)
    if (!func.SetArg(index++, arg.type, arg.value)) return false;
  CqVar result;
  if (!result.Attach(func.Execute(nullptr))) return false;
  bool answer = false;
  // Both halves are needed: the read must succeed and the value read must be true.
  return result.GetValueEx(QEV_TYPE_BOOL, &answer) && answer;
}

bool TwoMaps(const char* fullName, QevHVar hf, QevHVar dm) {
  return CallBool(fullName, {{QEV_TYPE_HVAR, &hf}, {QEV_TYPE_HVAR, &dm}});
}

// Runs a line with a result variable of the given type; false when the line
// did not run.
bool Execute(const std::string& line, CqVar& result) {
  // A result variable that could not be created shows up here as a missing handle, and the line is
  // then not run at all.
  return result.GetHandle() && g_ExtAPI.script_Execute("qta", line.c_str(), result.GetHandle());
}

bool CommandBool(const std::string& line) {
  CqVar result;
  result.Create(QEV_TYPE_BOOL);
  bool answer = false;
  return Execute(line, result) && result.GetValueEx(QEV_TYPE_BOOL, &answer) && answer;
}

std::string CommandText(const std::string& line) {
  CqStr result;
  // A line that did not run and an empty answer look the same to the caller. The text is copied
  // into the returned string because the host variable goes away with result.
  if (!Execute(line, result)) return {};
  const char* text = result.GetText();
  return text ? text : "";
}

using PathPieceFn = bool (CExtAPI::*)(QevHVar, const char*);

// The member pointer lets the three qFile_ helpers share one body; they differ only in the host
// function that fills piece. Any failure gives an empty string.
std::string PathPiece(PathPieceFn fn, const char* path) {
  CqStr piece;
  if (!piece.GetHandle() || !(g_ExtAPI.*fn)(piece.GetHandle(), path)) return {};
  const char* text = piece.GetText();
  return text ? text : "";
}

}  // namespace

// Each quoted text follows a space and stands in double quotes, and the tail is added bare:
// "project.SetOpFlag" with {"GenHF"} and "true" gives project.SetOpFlag "GenHF" true. A null text
// becomes an empty pair of quotes, while a null tail adds nothing.
std::string CommandLine(const char* command, std::initializer_list<const char*> quoted, const char* tail) {
  std::string line = command;
  for (const char* text : quoted) {
    line += " \"";
    line += text ? text : "";
    line += '"';
  }
  if (tail) {
    line += ' ';
    line += tail;
  }
  return line;
}

bool qCalcHF_Inflate(QevHVar hf, QevHVar dm, int32_t nLevels, float fractalFactor) {
  return CallBool(
      "calc.HF.Inflate",
      {{QEV_TYPE_HVAR, &hf}, {QEV_TYPE_HVAR, &dm}, {QEV_TYPE_INT, &nLevels}, {QEV_TYPE_FLOAT, &fractalFactor}});
}

bool qCalcHF_PeakPass(QevHVar hf, QevHVar dm) { return TwoMaps("calc.HF.PeakPass", hf, dm); }
bool qCalcHF_MountainPass(QevHVar hf, QevHVar dm) { return TwoMaps("calc.HF.MountainPass", hf, dm); }
bool qCalcHF_VolcanoPass(QevHVar hf, QevHVar dm) { return TwoMaps("calc.HF.VolcanoPass", hf, dm); }
bool qCalcHF_PlateauPass(QevHVar hf, QevHVar dm) { return TwoMaps("calc.HF.PlateauPass", hf, dm); }
bool qCalcHF_TerracePass(QevHVar hf, QevHVar dm) { return TwoMaps("calc.HF.TerracePass", hf, dm); }
bool qCalcHF_FileOverlayPass(QevHVar hf, QevHVar dm) { return TwoMaps("calc.HF.FileOverlayPass", hf, dm); }

bool qCalcHF_ThermalPass(QevHVar hf, QevHVar dm, int32_t levelMultiplier, int32_t levelOffset, int32_t maxLength,
                         float lossFraction, float gradThreshold) {
  // The compiler cannot catch a wrong order here: levelMultiplier, levelOffset and maxLength are
  // all passed as QEV_TYPE_INT, so two of them swapped would still build.
  return CallBool("calc.HF.ThermalPass", {{QEV_TYPE_HVAR, &hf},
                                          {QEV_TYPE_HVAR, &dm},
                                          {QEV_TYPE_INT, &levelMultiplier},
                                          {QEV_TYPE_INT, &levelOffset},
                                          {QEV_TYPE_INT, &maxLength},
                                          {QEV_TYPE_FLOAT, &lossFraction},
                                          {QEV_TYPE_FLOAT, &gradThreshold}});
}

bool qCalcHF_ChannelPass(QevHVar hf, QevHVar dm, int32_t levelMultiplier, int32_t levelOffset, int32_t minLength,
                         int32_t maxLength, float deltaHF, float memDecay, bool blurDir) {
  return CallBool("calc.HF.ChannelPass", {{QEV_TYPE_HVAR, &hf},
                                          {QEV_TYPE_HVAR, &dm},
                                          {QEV_TYPE_INT, &levelMultiplier},
                                          {QEV_TYPE_INT, &levelOffset},
                                          {QEV_TYPE_INT, &minLength},
                                          {QEV_TYPE_INT, &maxLength},
                                          {QEV_TYPE_FLOAT, &deltaHF},
                                          {QEV_TYPE_FLOAT, &memDecay},
                                          {QEV_TYPE_BOOL, &blurDir}});
}

// Does the steps of CallBool by hand, because two arguments are texts and each failing step gets
// its own message.
bool qCalcHF_InflateMosaic(QevHVar src, QevHVar dst, const char* fileName, const char* mapName, int32_t tileSize,
                           QevHVar format, QevHVar dm, int32_t nLevels, float fractalFactor) {
  auto fail = [](const std::string& reason) {
    g_ExtAPI.ReportError(("qCalcHF_InflateMosaic error:\r\n - " + reason).c_str());
    return false;
  };
  CqFunc func;
  if (!func.GetFunc("calc.HF.InflateMosaic")) return fail("cannot get 'calc.HF.InflateMosaic' function");
  // Texts are written into the function's own argument variable. Null becomes an empty string,
  // which RunPass relies on when it passes no map name for a swap map.
  auto setText = [&func](int32_t index, const char* text) {
    QevHVar arg = func.GetArg(index);
    return arg && g_ExtAPI.str_SetText(arg, text ? text : "");
  };
  // A braced list is evaluated left to right and does not stop at a failure, so all nine are tried
  // and the loop below reports the lowest index that failed. Its limit of 9 has to follow this
  // list.
  const bool set[] = {func.SetArg(0, QEV_TYPE_HVAR, &src),
                      func.SetArg(1, QEV_TYPE_HVAR, &dst),
                      setText(2, fileName),
                      setText(3, mapName),
                      func.SetArg(4, QEV_TYPE_INT, &tileSize),
                      func.SetArg(5, QEV_TYPE_HVAR, &format),
                      func.SetArg(6, QEV_TYPE_HVAR, &dm),
                      func.SetArg(7, QEV_TYPE_INT, &nLevels),
                      func.SetArg(8, QEV_TYPE_FLOAT, &fractalFactor)};
  for (int i = 0; i < 9; ++i)
    if (!set[i]) return fail("cannot set argument " + std::to_string(i));
  CqVar result;
  if (!result.Attach(func.Execute(nullptr))) return fail("call to 'calc.HF.InflateMosaic' failed");
  bool answer = false;
  if (!result.GetValueEx(QEV_TYPE_BOOL, &answer)) {
    fail("cannot get function return value");
    // The second report adds the type id that came back instead of a readable bool.
    g_ExtAPI.ReportError(("Type = " + std::to_string(result.GetTypeID()) + "\r\n").c_str());
    return false;
  }
  return answer;
}

QevHVar qProj_GetSettingsList() {
  auto fail = [](const char* reason) {
    g_ExtAPI.ReportError((std::string("qProj_GetSettingsList error:\r\n - ") + reason).c_str());
    // A null handle, so that a failing step can report and return in one statement.
    return QevHVar{};
  };
  CqFunc func;
  if (!func.GetFunc("project.GetSettingsListH")) return fail("can't get function handle");
  CqVar result;
  if (!result.Attach(func.Execute(nullptr))) return fail("extension function failed");
  QevHVar list = nullptr;
  if (!result.GetValueEx(QEV_TYPE_HVAR, &list)) return fail("can't get return value");
  return list;
}

bool qProj_SetCurTileSizeDM(int32_t tileSize) {
  return CallBool("project.SetCurTileSizeDM", {{QEV_TYPE_INT, &tileSize}});
}

bool qProj_SetCurHorizScaleHF(float scale) {
  return CallBool("project.SetCurHorizScaleHF", {{QEV_TYPE_FLOAT, &scale}});
}

bool qCalcMan_AddCalcStage(const char* name) { return CommandBool(CommandLine("calcman.AddCalcStage", {name})); }
bool qCalcMan_AdvanceCalcStage() { return CommandBool("calcman.AdvanceCalcStage"); }
bool qProj_SaveProjectFile() { return CommandBool("project.SaveProjectFile"); }
bool qProj_AutoSaveMap(const char* mapName) { return CommandBool(CommandLine("project.AutoSaveMap", {mapName})); }
bool qProj_SetOpFlag(const char* operation, bool state) {
  return CommandBool(CommandLine("project.SetOpFlag", {operation}, state ? "true" : "false"));
}
bool qProj_DelOpsFollowing(const char* operation) {
  return CommandBool(CommandLine("project.DelOpsFollowing", {operation}));
}
// Any non-empty answer counts as saved; an empty one, or a command that did not run, counts as not
// saved.
bool qProj_SaveProjectAsUI() { return !CommandText("project.SaveProjectAsUI").empty(); }
std::string qApp_GetTempDir() { return CommandText("application.GetTempDir"); }

QevHVar qProj_GetMap(const char* mapName) { return g_ExtAPI.project_GetMap(mapName); }
const char* qProj_GetProjectFilename() { return g_ExtAPI.project_GetProjectFilename(); }

bool qProj_HasFileName() {
  // A null and an empty filename both mean that the project has no name yet.
  const char* path = qProj_GetProjectFilename();
  return path && *path;
}

bool qProj_GetSetting(const char* name, int32_t typeID, void* value) {
  // A missing list has been reported by the call itself, a missing item is silent. Callers preset
  // value with their default, as RunRecipe does for "HF.MosaicFlag".
  QevHVar list = qProj_GetSettingsList();
  if (!list) return false;
  QevHVar item = g_ExtAPI.list_GetItemA(list, name);
  return item && g_ExtAPI.var_GetValueEx(item, typeID, value);
}

bool qProj_SetMapFlag(const char* mapName, int32_t flagID, bool value) {
  QevHVar map = qProj_GetMap(mapName);
  return map && g_ExtAPI.map_SetFlag(map, flagID, value);
}

std::string qFile_GetDir(const char* path) { return PathPiece(&CExtAPI::file_GetDir, path); }
std::string qFile_GetFilenameNoDir(const char* path) { return PathPiece(&CExtAPI::file_GetFilenameNoDir, path); }
std::string qFile_GetFilenameNoExt(const char* path) { return PathPiece(&CExtAPI::file_GetFilenameNoExt, path); }

}  // namespace vorn::pomerane
