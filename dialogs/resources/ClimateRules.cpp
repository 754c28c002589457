/*
 * Backs the climate list and climate editor with row texts, button states, name checks and the
 * commit of an edited list. The dialogs work on a working CVarList or CClimate of their own, and
 * nothing reaches the application before ClimateEditorOK copies into its target or
 * ApplyClimateList replaces the list. List row 0 is the "new" row, so items start at row 1.
 * ApplyClimateList depends on its order: save files, remember the project's climates, unbind them,
 * replace the list, bind again by name or file. ClimateManagerGo runs that commit before it starts
 * a calculation.
 */
#include "dialogs/resources/ClimateRules.h"

#include <memory>

#include "app/VornApp.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/TypeIds.h"
#include "core/Utils.h"
#include "core/VarList.h"
#include "core/FileUtils.h"
#include "platform/MsgBox.h"
#include "project/ClimateList.h"
#include "project/MapGroup.h"
#include "project/resources/Climate.h"
#include "project/resources/ClimateFile.h"
#include "project/resources/LandType.h"

namespace vorn {

namespace {

// One code point from UTF-8 (a bad byte stands for itself).
char32_t NextCodePoint(const std::string& s, size_t& i) {
  // The lead byte gives the length: 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4, and other bytes
  // count as 1. Its payload bits are then extended by six bits per continuation byte. Example: C3
  // 84 starts with 3, then (3 << 6) | 4 = 0xC4. The caller must pass i below s.size().
  const auto b0 = static_cast<unsigned char>(s[i]);
  int len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 1;
  // A sequence cut off by the end of the string is read as one byte, which keeps the loop below
  // inside the string.
  if (i + size_t(len) > s.size()) len = 1;
  char32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + size_t(k)]);
    if ((b & 0xC0) != 0x80) {
      // Only the lead byte is consumed here, so the next call starts at the byte that broke the
      // sequence and no character is swallowed.
      len = 1;
      c = b0;
      break;
    }
    c = (c << 6) | (b & 0x3F);
  }
  i += size_t(len);
  return c;
}

// Maps one capital to its small letter and leaves other code points alone. In Latin Extended-A
// capitals and small letters alternate, but the capitals are even in some stretches and odd in
// others, hence the separate parity tests. 0xD7 is the multiplication sign and 0x3A2 is
// unassigned, so both are left out of their ranges.
char32_t FoldCase(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x100 && c <= 0x137 && !(c & 1)) return c + 1;
  if (c >= 0x139 && c <= 0x148 && (c & 1)) return c + 1;
  if (c >= 0x14A && c <= 0x177 && !(c & 1)) return c + 1;
  if (c == 0x178) return 0xFF;
  if (c >= 0x179 && c <= 0x17E && (c & 1)) return c + 1;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

// Gives null when the item cannot be fetched as a climate; the loops in this file skip such items.
CClimate* ClimateAt(const CVarList& list, int index) {
  CClimate* c = nullptr;
  return list.GetDataI(index, VarID_Climate, &c) ? c : nullptr;
}

}  // namespace

// Each string has its own index because equal characters may take different byte counts: a stray
// byte E4 decodes to the same code point as the pair C3 A4.
bool EqualNoCaseUtf8(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size())
    if (FoldCase(NextCodePoint(a, i)) != FoldCase(NextCodePoint(b, j))) return false;
  // Both must end together; otherwise "Alp" would equal "Alps".
  return i == a.size() && j == b.size();
}

// Candidates are tested against the whole list, later names included, so a new name cannot cause
// another clash. The suffix goes on the earlier name's spelling: "Alps", "alps", "ALPS" become
// "Alps", "Alps-2", "Alps-3".
void MakeNamesUnique(std::vector<std::string>& names) {
  const auto taken = [&names](const std::string& candidate) {
    for (const std::string& n : names)
      if (EqualNoCaseUtf8(n, candidate)) return true;
    return false;
  };
  for (size_t i = 1; i < names.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (!EqualNoCaseUtf8(names[i], names[j])) continue;
      for (int k = 2; k <= 254; ++k) {
        std::string candidate = StrFormat("%s-%d", names[j].c_str(), k);
        if (!taken(candidate)) {
          names[i] = std::move(candidate);
          break;
        }
      }
    }
  }
}

// Keeps pointers and names in two parallel vectors, so that items skipped by ClimateAt do not
// shift the names when they are written back.
void MakeClimateNamesUnique(CVarList& climates) {
  std::vector<CClimate*> items;
  std::vector<std::string> names;
  for (int i = 0; i < climates.GetCount(); ++i)
    if (CClimate* c = ClimateAt(climates, i)) {
      items.push_back(c);
      names.push_back(c->m_Name);
    }
  MakeNamesUnique(names);
  for (size_t i = 0; i < items.size(); ++i) items[i]->m_Name = names[i];
}

std::vector<std::string> ClimateManagerRows(const CVarList& climates) {
  std::vector<std::string> rows{kNewClimateRow};
  for (int i = 0; i < climates.GetCount(); ++i)
    if (CClimate* c = ClimateAt(climates, i)) rows.push_back(c->m_Name);
  return rows;
}

// Row 0 creates, and rows 1 to n are climates. With n = 3, row 1 can only move down, row 3 only
// up, and row 2 both ways.
SListButtons ClimateManagerButtons(int r, int n, int calcRow) {
  SListButtons b;
  const bool item = r >= 1 && r <= n;
  b.addText = item ? "Copy" : "Create";
  b.edit = b.remove = item;
  b.up = r >= 2 && r <= n;
  b.down = r >= 1 && r <= n - 1;
  b.go = calcRow > 0;
  return b;
}

// Entry 0 counts in n but has no row of its own, so row r is land type r and the last row is n -
// 1. With n = 4, rows 1 to 3 are items and row 3 cannot move down.
SListButtons LandTypeListButtons(int r, int n, const CClimate& climate) {
  SListButtons b;
  const bool item = r >= 1 && r <= n - 1;
  b.addText = item ? "Copy" : "Create";
  b.edit = b.remove = item;
  b.up = r >= 2 && r <= n - 1;
  b.down = r >= 1 && r <= n - 2;
  b.enableText = "Enable";
  CLandType* lt = nullptr;
  if (item && climate.GetLandType(r, &lt) && lt && lt->m_Enabled) b.enableText = "Disable";
  return b;
}

std::vector<std::string> LandTypeRows(const CClimate& climate) {
  std::vector<std::string> rows{kNewLandTypeRow};
  for (int r = 1; r < climate.GetLandTypeCount(); ++r) {
    CLandType* lt = nullptr;
    if (!climate.GetLandType(r, &lt) || !lt) {
      // The placeholder keeps every later row number equal to its land type index.
      rows.push_back(StrFormat("%d: ", r));
      continue;
    }
    rows.push_back(lt->m_Enabled ? StrFormat("%d: %s", r, lt->m_Name.c_str())
                                 : StrFormat("%d: /* %s */", r, lt->m_Name.c_str()));
  }
  return rows;
}

int ClimateCalcJob(int row) { return row >= 1 && row <= 4 ? row + 3 : 0; }

// The folder is empty after each failure. On success trailing slashes are removed so that callers
// can append "/..."; a lone "/" is kept.
bool GetResourcesFolder(const char* where, std::string& folder) {
  CVornApp* app = GetVornApp();
  VarTypeID type = 0;
  folder.clear();
  if (!app || !app->GetPathSetting("Vorn.Resources", folder, &type) || folder.empty()) {
    ReportError(StrFormat("%s warning:\r\n - cannot retrieve resources path from AppVarList", where));
    folder.clear();
    return false;
  }
  if (type != VarID_dirsel && type != VarID_string) {
    ReportError(StrFormat("%s warning:\r\n - invalid resources path container in AppVarList", where));
    folder.clear();
    return false;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return true;
}

// The extension is completed before the folder is added: "alps" becomes "alps.cli.xml", then
// "<resources>/Climates/alps.cli.xml". An empty name would turn into a bare ".cli.xml", so
// CheckClimateFields has to run first.
std::string CompleteClimateFileName(const std::string& fileName) {
  std::string name = fileName;
  if (!EqualNoCase(GetExt(name), "cli.xml")) name += ".cli.xml";
  if (!IsAbsolutePath(name)) {
    std::string res;
    if (GetResourcesFolder("CClimateEditor_dlg::OnOK", res)) name = StrFormat("%s/Climates/%s", res.c_str(), name.c_str());
  }
  return name;
}

bool CheckClimateFields(const std::string& name, const std::string& fileName) {
  if (name.empty()) {
    ShowNotification("Please specify a climate name", MB_ICONINFORMATION);
    return false;
  }
  if (fileName.empty()) {
    ShowNotification("Please specify a file name", MB_ICONINFORMATION);
    return false;
  }
  return true;
}

bool CheckClimateFields(const CClimate& working) { return CheckClimateFields(working.m_Name, working.m_FileName); }

// The completed file name is stored in the working copy too, even when there is no target.
bool ClimateEditorOK(CClimate& working, CClimate* target) {
  if (!CheckClimateFields(working)) return false;
  working.m_FileName = CompleteClimateFileName(working.m_FileName);
  if (target) working.CopyTo(target);
  return true;
}

// Pass the index of the land type being edited as skip, so that its own name does not count as
// taken.
bool LandTypeNameTaken(const CClimate& climate, const std::string& name, int skip, bool withEntry0) {
  if (name.empty()) return false;
  for (int i = withEntry0 ? 0 : 1; i < climate.GetLandTypeCount(); ++i) {
    CLandType* lt = nullptr;
    if (i != skip && climate.GetLandType(i, &lt) && lt && EqualNoCaseUtf8(lt->m_Name, name)) return true;
  }
  return false;
}

bool ApplyClimateList(CVarList& working) {
  CMapGroup* group = GetMapGroup();
  // Replacing the list frees the application climates a running job reads.
  if (group && group->IsBusy()) {
    ShowNotification(kBusyCalculating, MB_ICONWARNING);
    return false;
  }
  // An empty list is refused because the re-binding below needs at least one climate to fall back
  // on.
  if (working.GetCount() == 0) {
    ReportError("CClimateManager_dlg::Apply error:\r\n - climate list is empty! (cannot proceed)");
    return false;
  }
  // All files are written before the project or the application list is touched, so a failed save
  // can still stop the commit.
  for (int i = 0; i < working.GetCount(); ++i) {
    CClimate* c = ClimateAt(working, i);
    if (!c) continue;
    if (!SaveCLI_XML(c->m_FileName, c)) {
      ShowNotification(StrFormat("Cannot save the climate '%s' to the file '%s'.", c->m_Name.c_str(),
                                 c->m_FileName.c_str()),
                       MB_ICONERROR);
      return false;
    }
  }
  if (!group) {
    ReportError("CClimateManager_dlg::Apply error:\r\n - cannot get map group");
    return false;
  }
  CVornApp* app = GetVornApp();
  CVarList* appList = nullptr;
  if (!app || !app->GetClimateList(&appList) || !appList) {
    ReportError("CClimateManager_dlg::Apply error:\r\n - cannot get the application's climate list");
    return false;
  }
  // Full copies are taken because the names and file names are needed for matching after the
  // originals are gone. A failed copy returns before anything is cleared.
  std::vector<std::unique_ptr<CClimate>> old;
  for (int i = 0; i < group->GetClimateCount(); ++i) {
    CClimate* c = nullptr;
    auto copy = std::make_unique<CClimate>();
    if (!group->GetClimate(i, &c) || !c || !c->CopyTo(copy.get())) {
      ReportError("CClimateManager_dlg::Apply error:\r\n - copy failed (from group list)");
      return false;
    }
    old.push_back(std::move(copy));
  }
  group->ClearClimates();
  // The project's lock comes before the tree's: release first, then replace.
  std::vector<CClimate*> freed;
  {
    CSettingsTree::CLock lock(app->Settings());
    for (int i = 0; i < appList->GetCount(); ++i)
      if (CClimate* c = ClimateAt(*appList, i)) freed.push_back(c);
  }
  for (CClimate* c : freed) ReleaseAppClimate(c);
  {
    CSettingsTree::CLock lock(app->Settings());
    appList->CopyList(&working);
  }
  for (const auto& was : old) {
    std::string chosen;
    {
      CSettingsTree::CLock lock(app->Settings());
      CClimate* first = nullptr;
      for (int i = 0; i < appList->GetCount() && chosen.empty(); ++i) {
        CClimate* c = ClimateAt(*appList, i);
        if (!c) continue;
        if (!first) first = c;
        // Either key is enough, so a climate renamed in the manager is still found by its file,
        // and one saved under another file by its name. The first entry that matches wins.
        if (EqualNoCaseUtf8(c->m_Name, was->m_Name) || EqualNoCase(c->m_FileName, was->m_FileName)) chosen = c->m_Name;
      }
      if (chosen.empty() && first) {
        chosen = first->m_Name;
        ShowNotification(StrFormat("Warning: The climate '%s' is used in this project, but is no longer found in the "
                                   "application's climate list.\r\nThis climate will be re-mapped to the default '%s' "
                                   "climate.",
                                   was->m_Name.c_str(), chosen.c_str()),
                         MB_ICONINFORMATION);
      }
    }
    // The name was copied into a local string, so the tree's lock is already released when the
    // project is called.
    if (!group->AddClimate(chosen.c_str()))
      ReportError("CClimateManager_dlg::Apply error:\r\n - cannot add climate to map group");
  }
  return true;
}

bool ClimateManagerGo(CVarList& working, int calcRow) {
  CMapGroup* group = GetMapGroup();
  if (!group) return false;
  if (group->IsBusy()) {
    ShowNotification(kBusyCalculating, MB_ICONWARNING);
    return false;
  }
  // The commit comes first so that the job calculates with the edited climates. With a combo row
  // that has no job, the list is still committed and the result is false.
  if (!ApplyClimateList(working)) return false;
  const int job = ClimateCalcJob(calcRow);
  return job != 0 && group->RunThreadCalc(job);
}

}  // namespace vorn
