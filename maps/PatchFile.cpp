/*
 * Runs a patch text file against the settings tree, one command per line. Vornio_LoadPatchFile
 * reads the whole file into memory, splits each line with SplitPatchLine and passes the fields to
 * ApplySet or ApplyDel, whose EStep says whether to go on. Both hold the settings lock only around
 * the tree access and write their messages outside it.
 */
#include "maps/PatchFile.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>

#include "core/Report.h"
#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/settings/SettingsTree.h"

namespace vorn {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Lower(std::string s) {
  // The cast matters because tolower is undefined for negative values other than EOF, which a
  // plain char above 127 can be.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

enum class EStep { Next, Stop };

// "set" path type [value]: the value is parsed into a scratch variable first,
// so that nothing is reported while the settings lock is held.
EStep ApplySet(CSettingsTree& settings, const std::vector<std::string>& f) {
  // A missing type field gives 0 and so ends in the same error as an unknown type name.
  VarTypeID type = f.size() > 2 ? VARFAC_VarTypeInt(f[2].c_str(), false) : 0;
  if (!type) {
    ReportError("Vornio_LoadPatchFile error:\r\n - unrecognised var type");
    return EStep::Stop;
  }
  CVar scratch;
  bool haveValue = f.size() > 3;
  if (haveValue) {
    if (!scratch.Create(type, "patch")) {
      ReportError("Vornio_LoadPatchFile error:\r\n - can niether get nor create variable");
      return EStep::Stop;
    }
    if (!scratch.FromText(f[3])) {
      ReportError("Vornio_LoadPatchFile error:\r\n - cannot interpret data string");
      return EStep::Stop;
    }
  }
  bool ok;
  {
    std::lock_guard<std::recursive_mutex> guard(settings.GetLock());
    CVar* var = GetOrCreateTreeItem(settings.AppVarList, f[1].c_str(), type);
    // Without a value field the command only makes sure that the item exists; nothing is copied.
    ok = var && (!haveValue || VARFAC_CopyValues(type, scratch.GetDataPtr(), var->GetDataPtr()));
  }
  if (!ok) {
    ReportError("Vornio_LoadPatchFile error:\r\n - can niether get nor create variable");
    return EStep::Stop;
  }
  return EStep::Next;
}

EStep ApplyDel(CSettingsTree& settings, const std::string& path) {
  bool found, deleted = false;
  {
    std::lock_guard<std::recursive_mutex> guard(settings.GetLock());
    found = settings.AppVarList.Find(path) != nullptr;
    if (found) deleted = settings.AppVarList.DeleteItemA(path);
  }
  if (!found) {
    WriteLogStr("Vornio_LoadPatchFile error:\r\n - variable not found");
    // A missing item is logged but does not stop the file, unlike a deletion that fails.
    return EStep::Next;
  }
  if (!deleted) {
    WriteLogStr("Vornio_LoadPatchFile error:\r\n - cannot delete variable");
    return EStep::Stop;
  }
  return EStep::Next;
}

}  // namespace

bool Vornio_LoadPatchFile(const char* fileName) { return Vornio_LoadPatchFile(fileName, {}); }

bool Vornio_LoadPatchFile(const char* fileName, const std::vector<int>& skipLines) {
  const char* name = fileName ? fileName : "";
  WriteLogStrF("\r\nLoading patch file '%s'", name);
  std::ifstream in(name, std::ios::binary);
  CSettingsTree* settings = GetSettingsTree();
  if (!*name || !in || !settings) {
    WriteLogStrF("Vornio_LoadPatchFile error:\r\n - cannot find patch file at '%s'", name);
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  // A leading UTF-8 byte-order mark (some editors write one) is not part of
  // the first command.
  char bom[3] = {};
  // A file shorter than three bytes makes the read fail, and seekg does nothing on a failed
  // stream, so clear() has to come first.
  if (!text.read(bom, 3) || std::string_view(bom, 3) != "\xEF\xBB\xBF") {
    text.clear();
    text.seekg(0);
  }
  std::string line;
  int number = 0;
  while (std::getline(text, line)) {
    // Blank and comment lines count too, which keeps the numbers in step with skipLines.
    ++number;
    WriteLogStrF("%d| %s", number, line.c_str());
    // The file is opened in binary mode, so CRLF endings keep their '\r'. IsBlank does not cover
    // it, and it would end up in the last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    int bad = 0;
    if (!SplitPatchLine(line, fields, bad)) {
      ReportErrorF("Vornio_LoadPatchFile error:\r\n - invalid arg count on line %d in patch file '%s' (argid = %d)",
                   number, name, bad);
      return false;
    }
    // Passes over blank and comment-only lines, and also a line with a single field, before the
    // operation is looked at.
    if (fields.size() < 2) continue;
    // Comes after splitting, so a line with too many fields stops the file even when listed, but
    // before the operation is checked.
    if (std::find(skipLines.begin(), skipLines.end(), number) != skipLines.end()) {
      WriteLogStrF("Vornio_LoadPatchFile report:\r\n - skipped protected setting '%s'", fields[1].c_str());
      continue;
    }
    // Only the operation ignores case here; the path goes on as written.
    std::string op = Lower(fields[0]);
    EStep step;
    if (op == "set") {
      step = ApplySet(*settings, fields);
    } else if (op == "del") {
      step = ApplyDel(*settings, fields[1]);
    } else {
      WriteLogStr("Vornio_LoadPatchFile error:\r\n - unrecognised patch operation");
      step = EStep::Stop;
    }
    if (step == EStep::Stop) return false;
  }
  return true;
}

bool SplitPatchLine(const std::string& line, std::vector<std::string>& fields, int& badField) {
  fields.clear();
  badField = -1;
  // A comment runs to the end of the line, also when it stands inside quotes.
  std::string text = line.substr(0, line.find("//"));
  size_t i = 0;
  const size_t n = text.size();
  // For example, set "my item" T 5 // note gives four fields: set, my item, T and 5. A quote opens
  // a quoted field only at the field's start; inside an unquoted one it is an ordinary character.
  while (i < n) {
    while (i < n && IsBlank(text[i])) ++i;
    if (i >= n) break;
    std::string field;
    if (text[i] == '"') {
      size_t close = text.find('"', i + 1);
      // An unclosed quote takes the rest of the line; i then becomes n + 1, which ends the loop.
      if (close == std::string::npos) close = n;
      field = text.substr(i + 1, close - i - 1);
      i = close + 1;
      if (field.empty()) continue;  // an empty quoted field is no field
    } else {
      size_t end = i;
      while (end < n && !IsBlank(text[end])) ++end;
      field = text.substr(i, end - i);
      i = end;
    }
    // Four fields suffice for the longest command: operation, path, type and value. The check sits
    // before the push, so trailing blanks or an empty quoted field after the fourth do no harm.
    if (fields.size() == 4) {
      badField = 4;
      return false;
    }
    fields.push_back(std::move(field));
  }
  return true;
}

}  // namespace vorn
