/*
 * Collects a file name, size and file format for saving a map, and queues the export as a call in
 * a thread operation. Both panes work on their own copies of the application's formats, taken
 * under the settings lock, so choices and edited options stay with the pane until the commit
 * copies the chosen format into the call. The export pane controls the mosaic pane: SetMosaic adds
 * or removes it, OnNext hands it the final size, and Commit reads the name, tile size and format
 * back from it. The source map has to be set before the pane is shown, because the format list and
 * the sizes come from it.
 */
#include "wizard/WizardPane_Export.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "maps/FileConfig.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "wizard/WizardDlg.h"

namespace vorn {

namespace {

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Gives null for an index outside the list, so -1 can serve as "nothing selected" without a test
// in the callers.
CFileConfig* FormatAt(const CVarList& list, int index) {
  CVar* var = index >= 0 && index < list.GetCount() ? list.At(index) : nullptr;
  return var && var->IsType(VarID_FileConfig) ? var->As<CFileConfig>() : nullptr;
}

bool HasOptions(const CFileConfig* format) {
  CVarList* options = nullptr;
  return format && format->GetOptionList(&options) && options && options->GetCount() > 0;
}

// Changes the options in place in the pane's copy of the format, which is the copy the commit
// later passes on.
bool EditFormatOptions(CFileConfig* format) {
  CVarList* options = nullptr;
  if (!format || !format->GetOptionList(&options) || !options || options->GetCount() == 0) return false;
  return CHostUiCall().Dialogs().EditVarListTree(options, "Edit format options", SVarListTreeOptions{});
}

// Copies the formats of the map's list that pass keep() into out; the
// positions of the last kept format used in this project and of the last
// one marked default.
bool CopyFormats(const char* mapName, int mapType, CVarList& out, const std::function<bool(const CFileConfig&)>& keep,
                 int& usedPos, int& defaultPos, const char* className) {
  // Starts from an empty list and positions of -1, so the callers can tell "none marked" from the
  // first entry.
  out.DeleteAll();
  usedPos = defaultPos = -1;
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return false;
  std::string failure;
  {
    // The lock covers the whole walk over the application's list. Failures are only noted inside
    // this scope and reported after it ends, so no message is raised while the lock is held.
    CSettingsTree::CLock lock(*tree);
    CVarList* list = nullptr;
    if (!GetFormatList(mapName, mapType, &list) || !list) {
      failure = "could not get app list";
    } else {
      for (int i = 0; i < list->GetCount() && failure.empty(); ++i) {
        CVar* var = list->At(i);
        if (!var) {
          failure = "could not get var handle";
          break;
        }
        CFileConfig* format = var->IsType(VarID_FileConfig) ? var->As<CFileConfig>() : nullptr;
        // An entry of another type ends the copying with a failure instead of being skipped;
        // formats copied before it stay in the list.
        if (!format) {
          failure = "could not get format data";
          break;
        }
        if (!keep(*format)) continue;
        if (!out.AddCopy(var)) {
          failure = "could not add copy";
          break;
        }
        // Positions count in the filtered copy, not in the source list: if entries 0 and 2 are
        // kept and entry 2 is active, the position is 1.
        if (format->Active) usedPos = out.GetCount() - 1;
        if (format->Default) defaultPos = out.GetCount() - 1;
      }
    }
  }
  if (!failure.empty()) {
    // A caller that passes no class name gets the false result without a message.
    if (className) ReportError(StrFormat("%s::LookupFormatList error:\r\n - %s", className, failure.c_str()));
    return false;
  }
  return true;
}

}  // namespace

// ---- CWizardPane_Mosaic ----

CWizardPane_Mosaic::CWizardPane_Mosaic() : CWizardPaneStd(kPaneMosaic) {
  m_title = "Mosaic map settings";
  m_settingsKey = "Mosaic";
  m_paneCx = 210;
  m_paneCy = 95;
}

void CWizardPane_Mosaic::ShowPane(CWizardDlg* wizard) {
  if (IsShown()) return;
  if (m_lookupOnShow) LookupFormatList();
  // Nothing was marked used or default, or no lookup was made: fall back to the first format.
  if (m_formatIndex < 0) m_formatIndex = 0;
  ShowPaneDlg(wizard);
}

// Keeps formats that can be written tile by tile as a mosaic, and only native ones if asked. False
// means that the lookup failed or that nothing passed the filter.
bool CWizardPane_Mosaic::LookupFormatList() {
  int used = -1, def = -1;
  // A lambda cannot capture a member by value directly, so the flag is copied to a local first.
  const bool nativeOnly = m_nativeOnly;
  const bool ok = CopyFormats(
      m_mapName.c_str(), m_mapType, m_formats,
      [nativeOnly](const CFileConfig& f) {
        return f.HasFlag(FFF_MOSAIC) && f.HasFlag(FFF_TILESAVE) && (!nativeOnly || f.HasFlag(FFF_NATIVE));
      },
      used, def, "CWizardPane_Mosaic");
  if (!ok) return false;
  // An earlier choice survives a repeated lookup. Otherwise the format last used in the project
  // goes before the default one.
  if (m_formatIndex < 0) m_formatIndex = used >= 0 ? used : def;
  return m_formats.GetCount() > 0;
}

std::string CWizardPane_Mosaic::GetTileCountText() const {
  // Multiplied in 64 bits, since the product of two large sides can overflow an int.
  if (static_cast<long long>(m_mapWidth) * m_mapHeight <= 0) return "[map size unknown]";
  if (m_tileSize <= 0) return "Invalid tile size";
  // Rounds up, because a partly filled tile at the edge still counts: 1000 pixels with 512-pixel
  // tiles give (1000 + 511) / 512 = 2.
  const int nx = (m_mapWidth + m_tileSize - 1) / m_tileSize;
  const int ny = (m_mapHeight + m_tileSize - 1) / m_tileSize;
  if (static_cast<long long>(nx) * ny > 1) return StrFormat("%d x %d mosaic", nx, ny);
  return "One tile in mosaic?";
}

CFileConfig* CWizardPane_Mosaic::GetSelectedFormat() const { return FormatAt(m_formats, m_formatIndex); }
bool CWizardPane_Mosaic::CanEditOptions() const { return HasOptions(GetSelectedFormat()); }
bool CWizardPane_Mosaic::EditOptions() { return EditFormatOptions(GetSelectedFormat()); }

bool CWizardPane_Mosaic::OnNext() {
  UpdateData(true);
  if (m_nameRequired && m_mapName.empty()) {
    ShowNotification("Please enter a map name", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  if (m_tileSize <= 0) {
    ShowNotification("Invalid mosaic tile size", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  return true;
}

// ---- CWizardPane_Export ----

CWizardPane_Export::CWizardPane_Export() : CWizardPaneStd(kPaneExport) {
  m_title = "Export map";
  m_settingsKey = "Export";
  m_paneCx = 210;
  m_paneCy = 135;
  m_helpLink = "https://vorn.example.org/help/wizard/export-map.html";
}

// The pointer is kept and later put into the queued call, so the map must live until the export
// has run. The source size is stored separately from the target size, as the aspect lock and the
// undoing of a resize both need it. A null map leaves the former size and type in place.
bool CWizardPane_Export::SetSourceMap(CMapWrap* map) {
  m_source = map;
  if (map) {
    m_width = m_sourceWidth = map->GetWidth();
    m_height = m_sourceHeight = map->GetHeight();
    m_mapType = map->GetMapType();
  }
  m_mosaic = false;
  LookupFormatList();
  return true;
}

bool CWizardPane_Export::LookupFormatList() {
  int used = -1, def = -1;
  const char* name = m_source ? m_source->GetMapName().c_str() : "";
  if (!CopyFormats(
          name, m_mapType, m_formats, [](const CFileConfig& f) { return f.HasFlag(FFF_MAPSAVE); }, used, def, nullptr))
    return false;
  // Unlike the mosaic pane's lookup, this replaces an earlier choice, because the list may now be
  // for another map type. If nothing is marked, the index stays as it was.
  if (used >= 0)
    m_formatIndex = used;
  else if (def >= 0)
    m_formatIndex = def;
  return m_formats.GetCount() > 0;
}

void CWizardPane_Export::ShowPane(CWizardDlg* wizard) {
  if (IsShown()) return;
  ShowPaneDlg(wizard);
  // Brings the following pane into line with the check box each time this pane appears.
  SetMosaic(m_mosaic);
}

// Makes the wizard's next pane match the flag. A mosaic pane that is already next is left
// untouched, so the user's entries in it are not reset.
void CWizardPane_Export::SetMosaic(bool mosaic) {
  CWizardDlg* wizard = nullptr;
  if (!GetWizard(&wizard)) return;
  if (!mosaic) {
    wizard->KillNextPaneIf(kPaneMosaic);
    return;
  }
  if (wizard->IsNextPaneType(kPaneMosaic)) return;
  wizard->AddNextPane(kPaneMosaic);
  std::string typeName;
  if (!GetMapTypeName(m_mapType, typeName))
    ReportError("CWizardPane_Export::SetMosaic error:\r\n - cannot get map type string");
  CWizardPane* pane = nullptr;
  auto* mosaicPane = wizard->GetPaneByType(kPaneMosaic, &pane) ? dynamic_cast<CWizardPane_Mosaic*>(pane) : nullptr;
  if (!mosaicPane) {
    ReportError("CWizardPane_Export::SetMosaic error:\r\n - cannot get mosaic pane");
    return;
  }
  mosaicPane->m_helpLink = "https://vorn.example.org/help/wizard/mosaic-export.html";
  mosaicPane->m_nameRequired = true;
  // A source that is itself a mosaic suggests its own tile size; otherwise 512 is used.
  mosaicPane->m_tileSize = m_source && m_source->GetMosaicFlag() ? m_source->GetMosaicTileSize() : 512;
  mosaicPane->m_mapName = m_source ? m_source->GetMapName() : std::string();
  mosaicPane->m_mapTypeName = typeName;
  mosaicPane->m_mapType = m_mapType;
  mosaicPane->m_nativeOnly = false;
  // The pane stays in place even when no format fits; the user is only told.
  if (!mosaicPane->LookupFormatList())
    ShowNotification("There are no mosaic-friendly file formats for this map type.", MB_OK | MB_ICONWARNING);
}

// The size is handed over when leaving the pane and not in SetMosaic, since the user can still
// change it after ticking the mosaic box.
bool CWizardPane_Export::PrepareMosaicPane() {
  CWizardDlg* wizard = nullptr;
  CWizardPane* pane = nullptr;
  auto* mosaicPane = GetWizard(&wizard) && wizard->GetPaneByType(kPaneMosaic, &pane)
                         ? dynamic_cast<CWizardPane_Mosaic*>(pane)
                         : nullptr;
  if (!mosaicPane) {
    ReportError("CWizardPane_Export::PrepareMosaicPane error:\r\n - cannot get mosaic pane");
    return false;
  }
  mosaicPane->m_mapWidth = m_width;
  mosaicPane->m_mapHeight = m_height;
  return true;
}

// Makes the file name absolute before moving on. Cancelling the folder question keeps the pane
// open and the typed name unchanged.
bool CWizardPane_Export::OnNext() {
  UpdateData(true);
  if (m_fileName.empty()) {
    ShowNotification("Please enter a file name", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  if (m_fileName.front() != '/') {
    // A bare name goes to the project's folder, else the saved map's, else
    // the user's maps folder; the process's current folder never changes.
    std::string folder, kind;
    CMapGroup* group = GetMapGroup();
    const std::string project = group ? group->GetProjectPath() : std::string();
    if (!project.empty()) {
      kind = "project";
      folder = std::filesystem::path(project).parent_path().string();
    } else if (m_source && m_source->GetMapFlag(MAPFLAG_IsSaved) && !m_source->GetFileName().empty()) {
      kind = "map";
      folder = std::filesystem::path(m_source->GetFileName()).parent_path().string();
    }
    // Reached when neither the project nor the saved map gives an absolute folder; a kind set
    // above is then replaced.
    if (folder.empty() || folder.front() != '/') {
      kind = "default";
      const char* home = std::getenv("HOME");
      if (!home || home[0] != '/') {
        ReportError("CWizardPane_Export::OnNext error:\r\n - cannot find the home folder");
        return false;
      }
      folder = std::string(home) + "/Vorn/maps";
      // With an error code argument, create_directories does not throw when it fails.
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
    }
    const std::string question =
        StrFormat("No folder was given. Do you want the file to be created in the %s folder?\r\n\r\n%s/", kind.c_str(),
                  folder.c_str());
    if (QueryUser(question.c_str(), MB_OKCANCEL | MB_ICONQUESTION, IDOK) != IDOK) return false;
    m_fileName = folder + "/" + m_fileName;
    UpdateData(false);
  }
  if (m_mosaic) return PrepareMosaicPane();
  return true;
}

// Gives the name the extension of the current format, or "mmf" for a mosaic. With no format
// selected, or one without an extension, the name stays as it is.
void CWizardPane_Export::FixExtension() {
  if (m_fileName.empty()) return;
  std::string ext;
  if (m_mosaic) {
    ext = "mmf";
  } else if (const CFileConfig* format = GetSelectedFormat()) {
    ext = format->FileExt;
  }
  if (ext.empty()) return;
  // Only a trailing extension that a format of the list (or a mosaic) uses
  // is replaced: the longest one that ends the name.
  const size_t slash = m_fileName.find_last_of('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::string lowerName = Lower(m_fileName.substr(nameStart));
  std::vector<std::string> known{"mmf"};
  for (int i = 0; i < m_formats.GetCount(); ++i)
    if (const CFileConfig* f = FormatAt(m_formats, i); f && !f->FileExt.empty()) known.push_back(Lower(f->FileExt));
  // npos is the largest size_t, so the first match always replaces it. The smallest cut is the
  // longest suffix: if "gz" and "ter.gz" are both known, "hill.ter.gz" is cut at 4 and not at 8,
  // leaving "hill".
  size_t cut = std::string::npos;
  for (const std::string& k : known) {
    const std::string suffix = "." + k;
    if (lowerName.size() >= suffix.size() && lowerName.compare(lowerName.size() - suffix.size(), suffix.size(), suffix) == 0)
      cut = std::min(cut, nameStart + lowerName.size() - suffix.size());
  }
  // An unknown ending counts as part of the name: "hill.v2" becomes "hill.v2.png" for a png
  // format.
  const std::string base = cut == std::string::npos ? m_fileName : m_fileName.substr(0, cut);
  // A path ending in a slash, or a name that is nothing but an extension, would leave an empty
  // base, so it is not changed.
  if (base.size() <= nameStart) return;
  m_fileName = base + "." + ext;
  UpdateData(false);
}

// Locking keeps the width and recomputes the height, with the fraction cut off: a 1000 x 500
// source at width 400 gives 200. An unknown source size changes nothing.
bool CWizardPane_Export::OnLockAspect(bool lock) {
  m_lockAspect = lock;
  if (lock && m_sourceWidth != 0 && m_sourceHeight != 0)
    m_height = static_cast<int>(static_cast<double>(m_sourceHeight) / m_sourceWidth * m_width);
  return true;
}

// True asks the window to show the values again: after a refused negative, after 0 was raised to
// 1, or when the lock moved the height. For a 1000 x 500 source, width 300 sets height 150.
bool CWizardPane_Export::OnWidthChanged(int width) {
  if (width < 0) {
    ShowNotification("Please enter a positive number", MB_OK | MB_ICONINFORMATION);
    return true;  // the previous width goes back
  }
  m_width = std::max(width, 1);
  m_height = std::max(m_height, 1);
  if (m_sourceWidth != 0 && m_sourceHeight != 0 && m_lockAspect) {
    m_height = static_cast<int>(static_cast<double>(m_sourceHeight) / m_sourceWidth * m_width);
    return true;
  }
  return width == 0;
}

// Mirrors OnWidthChanged with the sides exchanged: for a 1000 x 500 source, height 300 sets width
// 600.
bool CWizardPane_Export::OnHeightChanged(int height) {
  if (height < 0) {
    ShowNotification("Please enter a positive number", MB_OK | MB_ICONINFORMATION);
    return true;
  }
  m_height = std::max(height, 1);
  m_width = std::max(m_width, 1);
  if (m_sourceWidth != 0 && m_sourceHeight != 0 && m_lockAspect) {
    m_width = static_cast<int>(static_cast<double>(m_sourceWidth) / m_sourceHeight * m_height);
    return true;
  }
  return height == 0;
}

// Only the listed map types can be resized; for others the flag is forced off and false is
// returned. Turning resizing off brings back the source size, because Commit sends the width and
// height whatever the flag says.
bool CWizardPane_Export::OnResizeClicked(bool resize) {
  switch (m_mapType) {
    case MAPTYPE_BYTE:
    case MAPTYPE_WORD:
    case MAPTYPE_RGB:
    case MAPTYPE_RGBA:
    case MAPTYPE_HF:
    case MAPTYPE_TN:
    case MAPTYPE_DWORD:
      m_resize = resize;
      if (!resize) {
        m_width = m_sourceWidth;
        m_height = m_sourceHeight;
      }
      return true;
    default:
      ShowNotification("Sorry, this map type cannot be resized.", MB_OK | MB_ICONINFORMATION);
      m_resize = false;
      return false;
  }
}

void CWizardPane_Export::OnMosaicClicked(bool mosaic) {
  // Set before the calls below, as FixExtension reads the flag to choose between "mmf" and the
  // format's extension.
  m_mosaic = mosaic;
  SetMosaic(mosaic);
  FixExtension();
}

void CWizardPane_Export::OnFormatSelected(int index) {
  // In mosaic mode the combo has a single entry that is not in m_formats, so its index is ignored
  // and the ordinary choice is there again when the mosaic is turned off.
  if (!m_mosaic) m_formatIndex = index;
  FixExtension();
}

CFileConfig* CWizardPane_Export::GetSelectedFormat() const { return FormatAt(m_formats, m_formatIndex); }
// For a mosaic the format belongs to the mosaic pane, so its options are edited there.
bool CWizardPane_Export::CanEditOptions() const { return !m_mosaic && HasOptions(GetSelectedFormat()); }
bool CWizardPane_Export::EditOptions() { return CanEditOptions() && EditFormatOptions(GetSelectedFormat()); }

std::vector<std::string> CWizardPane_Export::GetComboEntries() const {
  if (m_mosaic) return {"Vorn mosaic map"};
  std::vector<std::string> entries;
  // CopyFormats admits nothing but formats, so no entry is skipped here and a combo index is also
  // an index into m_formats.
  for (int i = 0; i < m_formats.GetCount(); ++i)
    if (const CFileConfig* f = FormatAt(m_formats, i)) entries.push_back(f->FullName);
  return entries;
}

// False means that nothing was chosen or no format is selected, and the file name is then
// unchanged.
bool CWizardPane_Export::Browse() {
  std::string desc = "Vorn mosaic master file", ext = "mmf";
  if (!m_mosaic) {
    const CFileConfig* format = GetSelectedFormat();
    if (!format) return false;
    desc = format->FullName;
    ext = format->FileExt;
  }
  std::string chosen;
  if (!CHostUiCall().Dialogs().ChooseFile(false, "", m_fileName, FormatFilterPart(desc, ext), ext, chosen) ||
      chosen.empty())
    return false;
  m_fileName = chosen;
  return true;
}

// Adds the export call to a queued thread operation and fills its arguments by name. The map is
// not written here. Any missing argument is reported and ends the filling at that point.
void CWizardPane_Export::Commit() {
  auto fail = [](const char* reason) {
    ReportError(StrFormat("CWizardPane_Export::Commit error:\r\n - %s", reason));
  };
  CQuillBlock* threadop = nullptr;
  if (!QueueThreadOp(*this, "CWizardPane_Export", "threadop", &threadop)) return;
  CQuillFunc* call = nullptr;
  if (!threadop->AddFuncCall(m_mosaic ? "MemberFunc.map.ExportMosaic_int" : "MemberFunc.map.Export_int", &call) ||
      !call)
    return fail("cannot create export function");
  CVarList& args = call->GetArgs();
  CVarList* config = args.FindData<CVarList>("FileConfig");
  if (!config) return fail("cannot retrieve format ptr");
  // The call takes its format from this list, so it is emptied first and then holds just the
  // chosen one.
  config->DeleteAll();
  if (!m_mosaic) {
    // GetSelectedFormat checks the index before At uses it. The entry copied is the pane's own, so
    // edited options go along with it.
    CVar* format = GetSelectedFormat() ? m_formats.At(m_formatIndex) : nullptr;
    if (!format || !config->AddCopy(format)) return fail("cannot retrieve format");
  } else {
    // The mosaic's name, tile size and format live in the other pane, which must therefore still
    // be in the wizard at commit.
    CWizardDlg* wizard = nullptr;
    CWizardPane* pane = nullptr;
    auto* mosaicPane = GetWizard(&wizard) && wizard->GetPaneByType(kPaneMosaic, &pane)
                           ? dynamic_cast<CWizardPane_Mosaic*>(pane)
                           : nullptr;
    if (!mosaicPane) return fail("cannot get mosaic pane");
    CVar* format = mosaicPane->GetSelectedFormat() ? mosaicPane->m_formats.At(mosaicPane->m_formatIndex) : nullptr;
    if (!format || !config->AddCopy(format)) return fail("cannot retrieve mosaic format");
    if (!args.SetValueA<std::string>("MapName", mosaicPane->m_mapName)) return fail("cannot set MapName member");
    if (!args.SetValueA<int32_t>("TileSize", mosaicPane->m_tileSize)) return fail("cannot set TileSize member");
  }
  // The argument is found and overwritten in place, and the pointer is stored together with its
  // type, so the map itself is not copied.
  TypePtr* pMap = args.FindData<TypePtr>("pMap");
  if (!pMap) return fail("cannot set pMap");
  *pMap = TypePtr{m_source, VarID_map};
  if (!args.SetValueA<std::string>("FileName", m_fileName)) return fail("cannot set FileName");
  if (!args.SetValueA<int32_t>("nxNew", m_width)) return fail("cannot set nxNew");
  if (!args.SetValueA<int32_t>("nyNew", m_height)) return fail("cannot set nyNew");
}

}  // namespace vorn
