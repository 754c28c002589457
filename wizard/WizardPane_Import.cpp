/*
 * Three panes take a terrain file from its name to statements in the Quill program's main block.
 * The first recognises the format by extension, stores the path there as "FileName", and puts the
 * image options pane behind itself when the format is not native. Exactly one of these two writes
 * the import statement, depending on m_imageFlag. The design map pane instead runs that import as
 * soon as it is shown, reads the size from the resulting "HF" map, and later appends the
 * statements that build the design map. The m_imported flags keep the finished import from being
 * written a second time.
 */
#include "wizard/WizardPane_Import.h"

#include <algorithm>

#include "core/ComboSelector.h"
#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/hostui/HostUi.h"
#include "extensions/quill/QuillEngine.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "wizard/WizardCalls.h"
#include "wizard/WizardDlg.h"

namespace vorn {

namespace {

// Ends with a slash because the constructors append the page name directly.
constexpr const char* kHelpBase = "https://vorn.example.org/help/wizard/";

void SillyValue() { ShowNotification("Silly value warning", MB_ICONWARNING); }

// Multiplies as double, then divides by 1024 until the count is below 1024 or the last unit is
// reached. For 2048 x 2048 the count 4194304 becomes 4096, then 4, and prints as "4.0 Mpxls". One
// decimal is kept only while the scaled count is below 10.
std::string PixelText(long long w, long long h) {
  double count = static_cast<double>(w) * static_cast<double>(h);
  static const char* const units[] = {"pixels", "kpxls", "Mpxls", "Gpxls"};
  int unit = 0;
  while (count >= 1024 && unit < 3) {
    count /= 1024;
    ++unit;
  }
  return StrFormat(count >= 10 ? "%d x %d pixels (%.0f %s)" : "%d x %d pixels (%.1f %s)", static_cast<int>(w),
                   static_cast<int>(h), count, units[unit]);
}

}  // namespace

// ---- Import ----

CWizardPane_Import::CWizardPane_Import() : CWizardPaneStd(kPaneImport) {
  m_title = "Import height map";
  m_settingsKey = "Import";
  m_paneCx = 210;
  m_paneCy = 70;
  CVarList* formats = nullptr;
  // Without a usable format list the filter offers only "All files", so a path can still be chosen
  // and SetFilename decides whether it is supported.
  if (GetFormatList("HF", MAPTYPE_HF, &formats) && formats && formats->GetCount() > 0) {
    m_filter = "Supported formats|";
    for (CVar* var : *formats) {
      const CFileConfig* format = var ? var->As<CFileConfig>() : nullptr;
      // Only formats flagged as able to load a map are offered. The extension "mmf" is added by
      // hand after the loop, because SetFilename accepts it without looking it up in the format
      // list.
      if (format && format->HasFlag(FFF_MAPLOAD)) m_filter += StrFormat("*.%s;", format->FileExt.c_str());
    }
    m_filter += ";*.mmf|";
  }
  m_filter += "All files (*.*)|*.*|";
}

void CWizardPane_Import::ShowPane(CWizardDlg* wizard) {
  if (IsShown()) return;
  // The window must be up before SetFilename runs, since that method only stores the name while
  // the pane is hidden. A name set earlier is therefore passed through it again here, to find its
  // format and enable Next. With no name, Next stays off until the file dialog yields one.
  ShowPaneDlg(wizard);
  if (m_fileName.empty()) {
    EnableNext(false);
    Browse();
  } else {
    if (PaneDlg()) PaneDlg()->Exchange(false);
    SetFilename(m_fileName);
  }
}

bool CWizardPane_Import::Browse() {
  std::string chosen;
  if (!CHostUiCall().Dialogs().ChooseFile(true, "Import terrain", m_fileName, m_filter, "", chosen) || chosen.empty())
    return false;
  SetFilename(chosen);
  if (PaneDlg()) PaneDlg()->Exchange(false);
  return true;
}

// Keeps "FileName" in the main block in step with the pane; the image and design map panes read
// the path from there. Next changes only after the name is stored, so if storing fails the button
// keeps its state.
void CWizardPane_Import::SetProgramFileName(const std::string& name, bool enableNext) {
  CQuillBlock* main = nullptr;
  if (!GetMainBlock(&main)) return;
  CVar* var = nullptr;
  if (!main->GetOrCreate(VarID_string, "FileName", &var) || !var || !var->Set<std::string>(name)) {
    ReportError("CWizardPane_Import::SetFilename error:\r\n - cannot create filename string");
    return;
  }
  EnableNext(enableNext);
}

void CWizardPane_Import::SetFilename(const std::string& path) {
  m_fileName = path;
  if (!IsShown()) return;
  // The options pane belongs to the previous file, so it goes before the new format is known. It
  // is added again below only if the new format needs it.
  if (m_wizard) m_wizard->KillNextPaneIf(kPaneImportImageHF);
  const std::string ext = GetExt(path);
  CFileConfig* format = nullptr;
  // An "mmf" file has no entry to look up and needs no image options, so it goes straight to
  // storing the name.
  if (EqualNoCase(ext, "mmf")) {
    m_imageFlag = false;
  } else {
    CVar* var = GetFormatByExt("HF", MAPTYPE_HF, ext.c_str());
    // A name the pane cannot import leaves nothing behind to import.
    if (!var) {
      ReportError("CWizardPane_Import::SetFilename error:\r\n - file format is not recognised");
      SetProgramFileName("", false);
      return;
    }
    // The type is checked before the cast, so an entry that is not a file configuration ends in
    // the error branch below.
    format = var->IsType(VarID_FileConfig) ? var->As<CFileConfig>() : nullptr;
    if (!format) {
      ReportError("CWizardPane_Import::SetFilename error:\r\n - cannot get file format data");
      SetProgramFileName("", false);
      return;
    }
    // A format that is not native lacks scale, wrapping and range, so the options pane must
    // follow. That pane gets the format pointer from here and has no other source for it in this
    // code.
    m_imageFlag = !format->HasFlag(FFF_NATIVE);
    if (m_imageFlag && m_wizard)
      if (auto* image = dynamic_cast<CWizardPane_ImportImageHF*>(m_wizard->AddNextPane(kPaneImportImageHF)))
        image->m_format = format;
  }
  SetProgramFileName(path, true);
}

void CWizardPane_Import::Commit() {
  CQuillBlock* main = nullptr;
  // Writes nothing when the import has already run, or when the image options pane is the one to
  // write it. Dropping the m_imageFlag test would import an image file twice.
  if (m_imported || m_imageFlag || !GetMainBlock(&main)) return;
  if (!SetCallArgA<std::string>(AppendCall(main, "Project.proj_ImportHF"), "FileName", m_fileName))
    ReportError("CWizardPane_Import::Commit error:\r\n - cannot create func");
}

// ---- Image options ----

CWizardPane_ImportImageHF::CWizardPane_ImportImageHF() : CWizardPaneStd(kPaneImportImageHF) {
  m_title = "Heightfield import options";
  m_settingsKey = "ImportImage";
  m_paneCx = 210;
  m_paneCy = 140;
  m_helpLink = std::string(kHelpBase) + "import-image.html";
}

bool CWizardPane_ImportImageHF::HasFormatOptions() const {
  CVarList* options = nullptr;
  return m_format && m_format->GetOptionList(&options) && options && options->GetCount() > 0;
}

// HasFormatOptions comes first because it also rejects a null m_format, which the second call
// would dereference.
bool CWizardPane_ImportImageHF::EditFormatOptions() {
  CVarList* options = nullptr;
  if (!HasFormatOptions() || !m_format->GetOptionList(&options)) return false;
  return CHostUiCall().Dialogs().EditVarListTree(options, "Edit format options", SVarListTreeOptions{});
}

std::string CWizardPane_ImportImageHF::GetFormatName() const { return m_format ? m_format->FullName : std::string(); }

// Tells whether the file's values are already metres. An "r32" file counts as such in any mode,
// while "raw" and "r16" depend on the "Mode" option: "short (metres)" locks the range, a mode
// outside the three listed does not. A format without options is never locked.
bool CWizardPane_ImportImageHF::IsVerticalRangeLocked() const {
  if (!HasFormatOptions()) return false;
  const std::string& ext = m_format->FileExt;
  if (EqualNoCase(ext, "r32")) return true;
  if (!EqualNoCase(ext, "raw") && !EqualNoCase(ext, "r16")) return false;
  CComboSelector mode;
  if (!m_format->GetOptionValue("Mode", VarID_combosel, &mode)) return false;
  return EqualNoCase(mode.Selection, "USHORT (metres)") || EqualNoCase(mode.Selection, "short (metres)") ||
         EqualNoCase(mode.Selection, "float (metres)");
}

void CWizardPane_ImportImageHF::UpdateData(bool save) {
  if (save) return CWizardPaneStd::UpdateData(true);
  if (!IsShown()) return;
  // Checked on every refill, since editing the format options can change the mode to metres. The
  // vertical scaling is then switched off before the window shows it.
  if (IsVerticalRangeLocked()) m_doVscale = false;
  CWizardPaneStd::UpdateData(false);
}

void CWizardPane_ImportImageHF::Commit() {
  CQuillBlock* main = nullptr;
  if (m_imported || !GetMainBlock(&main)) return;
  std::string file;
  // The path comes from the main block, where the import pane stored it; this pane keeps no copy
  // of its own.
  if (!main->GetValueA("FileName", file)) {
    ReportError("CWizardPane_ImportImageHF::Commit error:\r\n - cannot retrieve filaname");
    return;
  }
  CQuillFunc* call = AppendCall(main, "Project.proj_ImportHF_Image");
  // The chain stops at the first argument that cannot be set, and one message covers them all.
  if (!SetCallArgA<std::string>(call, "FileName", file) || !SetCallArgA<float>(call, "HorizScale", m_horizScale) ||
      !SetCallArgA<bool>(call, "WrapFlag", m_wrap) || !SetCallArgA<bool>(call, "DoVscale", m_doVscale) ||
      !SetCallArgA<float>(call, "MinAlt", m_minAlt) || !SetCallArgA<float>(call, "MaxAlt", m_maxAlt))
    ReportError("CWizardPane_ImportImageHF::Commit error:\r\n - cannot create func");
}

// ---- Design map import ----

CWizardPane_ImportDM::CWizardPane_ImportDM() : CWizardPaneStd(kPaneImportDM) {
  m_title = "Import design map";
  m_settingsKey = "ImportDesign";
  m_paneCx = 210;
  m_paneCy = 160;
  m_helpLink = std::string(kHelpBase) + "import-design-map.html";
}

void CWizardPane_ImportDM::ShowPane(CWizardDlg* wizard) {
  if (IsShown()) return;
  // Set ahead of ShowPaneDlg because LoadMapFile already needs the wizard. If the load fails the
  // pane is never shown and the wizard steps back, so the next visit tries the import again.
  m_wizard = wizard;
  if (!LoadMapFile()) {
    ReportError("Error loading file");
    if (wizard) wizard->GoBack();
    return;
  }
  ShowPaneDlg(wizard);
  CHostUiCall call;
  if (call.View().HasView()) call.View().ShowMap("HF", false, false);
}

bool CWizardPane_ImportDM::LoadMapFile() {
  auto fail = [](const char* reason) {
    ReportError(StrFormat("CWizardPane_ImportDM::LoadMapFile error:\r\n - %s", reason));
    return false;
  };
  CQuillBlock* main = nullptr;
  if (!GetMainBlock(&main)) return false;
  std::string file;
  if (!main->GetValueA("FileName", file)) return fail("cannot retrieve FileName string");
  if (!GetMapGroup()) return fail("cannot retrieve MapGroup handle");
  CWizardPane* pane = nullptr;
  // Clearing m_imported lets Commit write its statement for this run, and setting it again
  // silences the pane at the wizard's final commit. For an image file this Commit writes nothing
  // and the block below does the work.
  if (m_wizard->GetPaneByType(kPaneImport, &pane))
    if (auto* import = dynamic_cast<CWizardPane_Import*>(pane)) {
      import->m_imported = false;
      import->Commit();
      import->m_imported = true;
    }
  if (m_wizard->GetPaneByType(kPaneImportImageHF, &pane))
    if (auto* image = dynamic_cast<CWizardPane_ImportImageHF*>(pane)) {
      image->m_imported = false;
      image->Commit();
      image->m_imported = true;
    }
  if (CQuillEngine* engine = GetQuillEngine()) engine->ExecuteProgram(m_wizard->m_progName.c_str(), false);
  // The import has been run, so its statements are removed; left in place, they would import the
  // file again when the finished program runs.
  main->GetStatements().DeleteAll();
  CMapWrap* hf = nullptr;
  if (!GetMap("HF", &hf) || !hf) return fail("cannot retrieve HF handle");
  if (hf->GetWidth() <= 0 || hf->GetHeight() <= 0) return fail("map is zero-sized");
  // The design map starts at the source size, without applying m_factor. If nobody changes it,
  // Commit finds the sizes equal and adds no resampling.
  m_srcWidth = m_dmWidth = hf->GetWidth();
  m_srcHeight = m_dmHeight = hf->GetHeight();
  m_horizScale = hf->GetHorizScale();
  return true;
}

void CWizardPane_ImportDM::SizeFromFactor() {
  if (m_factor < 1) m_factor = 1;
  // Rounds up, so a partial block at the edge still gets a pixel and no side becomes 0. A source
  // width of 1000 with factor 64 gives 1063 / 64 = 16.
  m_dmWidth = (m_srcWidth + m_factor - 1) / m_factor;
  m_dmHeight = (m_srcHeight + m_factor - 1) / m_factor;
}

void CWizardPane_ImportDM::StepFactor(int delta) {
  // A delta of 0 counts as up. The result is held between 1 and the shorter source side: for a
  // 1000 x 600 source, 512 doubles to 1024 and is cut to 600, giving a 2 x 1 design map. At factor
  // 1 the halving yields 0 and is raised back to 1.
  m_factor = delta <= 0 ? m_factor * 2 : m_factor / 2;
  m_factor = std::max(1, std::min(m_factor, std::min(m_srcWidth, m_srcHeight)));
  SizeFromFactor();
}

// Moves to the neighbouring power of two, also from a typed size between two of them: 500 goes up
// to 512 or down to 256. Up from 8192 and down from 64 are refused with a beep, and m_tileSize is
// assigned only after those tests.
bool CWizardPane_ImportDM::StepTileSize(int delta) {
  long long next = 1;
  if (delta < 0) {
    if (m_tileSize > 0)
      while (next <= m_tileSize) next <<= 1;
    if (next > 8192) return WizardBeep(), false;
  } else {
    if (m_tileSize <= 1) return WizardBeep(), false;
    while (next * 2 < m_tileSize) next <<= 1;
    if (next < 64) return WizardBeep(), false;
  }
  m_tileSize = static_cast<int>(next);
  return true;
}

namespace {
// Shared by the typed fields. A value below the minimum raises the warning and leaves the field as
// it was; there is no upper bound here.
bool TakeNonZero(int& field, int value, int min) {
  if (value < min) {
    SillyValue();
    return false;
  }
  field = value;
  return true;
}
}  // namespace

bool CWizardPane_ImportDM::SetDMWidth(int value) { return TakeNonZero(m_dmWidth, value, 1); }
bool CWizardPane_ImportDM::SetDMHeight(int value) { return TakeNonZero(m_dmHeight, value, 1); }
bool CWizardPane_ImportDM::SetTileSize(int value) { return TakeNonZero(m_tileSize, value, 2); }
// A new factor also recomputes both design map sides, replacing sizes that were typed by hand.
bool CWizardPane_ImportDM::SetFactor(int value) {
  if (!TakeNonZero(m_factor, value, 1)) return false;
  SizeFromFactor();
  return true;
}

std::string CWizardPane_ImportDM::GetHFSizeText() const {
  // Each heightfield side is the ratio times the design map side, widened before the product so
  // that it cannot overflow int.
  return PixelText(static_cast<long long>(m_ratio) * m_dmWidth, static_cast<long long>(m_ratio) * m_dmHeight);
}

std::string CWizardPane_ImportDM::GetAreaText() const {
  // Pixels times metres per pixel, in kilometres: ratio 64, side 16 and scale 10 give 10.24. Once
  // either side exceeds 10, both are printed without decimals, here as "10".
  const double w = static_cast<double>(m_ratio) * m_dmWidth * m_horizScale / 1000.0;
  const double h = static_cast<double>(m_ratio) * m_dmHeight * m_horizScale / 1000.0;
  return StrFormat((w > 10 || h > 10) ? "%.0f x %.0f %s" : "%.1f x %.1f %s", w, h, "kilometres");
}

std::string CWizardPane_ImportDM::GetMosaicText() const {
  if (!m_mosaic || m_tileSize <= 0) return {};
  const long long w = static_cast<long long>(m_ratio) * m_dmWidth, h = static_cast<long long>(m_ratio) * m_dmHeight;
  // Tile counts round up, so a partly filled tile counts as one: 1100 pixels with tiles of 512
  // make 3 across.
  const long long across = (w + m_tileSize - 1) / m_tileSize, down = (h + m_tileSize - 1) / m_tileSize;
  if (across * down > 1) return StrFormat("%d x %d mosaic", static_cast<int>(across), static_cast<int>(down));
  return "mosaic with one tile?";
}

std::string CWizardPane_ImportDM::GetSummaryText() const {
  return StrFormat("File size: %d x %d\r\nDM size: %d x %d\r\nHF size: %s\r\nMap area: %s", m_srcWidth, m_srcHeight,
                   m_dmWidth, m_dmHeight, GetHFSizeText().c_str(), GetAreaText().c_str());
}

bool CWizardPane_ImportDM::OnNext() {
  // Pulls the window's values first, so the tests see what the user has just typed.
  UpdateData(true);
  if (m_dmWidth <= 0 || m_dmHeight <= 0) {
    ShowNotification("Invalid design map size.", MB_ICONINFORMATION);
    return false;
  }
  // Needs 64 bits: the limit itself is 131072 squared, or 2 to the power 34. Both limits compare
  // pixel counts and not sides, so a 4096 x 1024 map still passes the flat limit of 2048 x 2048.
  const long long w = static_cast<long long>(m_ratio) * m_dmWidth, h = static_cast<long long>(m_ratio) * m_dmHeight;
  // Mosaics too stay within the size limit.
  if (w * h > static_cast<long long>(kSizeLimit) * kSizeLimit) {
    ShowNotification(StrFormat("The output heightfield exceeds the size limit of %d x %d pixels.\r\nPlease "
                               "down-sample the design map, or decrease the DM->HF ratio.",
                               kSizeLimit, kSizeLimit),
                     MB_ICONINFORMATION);
    return false;
  }
  if (m_mosaic) return true;
  if (w * h > static_cast<long long>(kFlatLimit) * kFlatLimit) {
    ShowNotification(
        StrFormat("Maps larger than %d x %d heightfield pixels must be saved as mosaics.", kFlatLimit, kFlatLimit),
        MB_ICONINFORMATION);
    return false;
  }
  return true;
}

void CWizardPane_ImportDM::Commit() {
  UpdateData(true);
  CQuillBlock* main = nullptr;
  if (!GetMainBlock(&main)) return;
  auto fail = [](const char* reason) {
    ReportError(StrFormat("CWizardPane_ImportDM::Commit error:\r\n - %s", reason));
  };
  CMapWrap* hf = nullptr;
  // The heightfield is already loaded, so its scale is set on the map directly and not by a
  // statement.
  if (GetMap("HF", &hf) && hf) hf->SetHorizScale(m_horizScale);
  if (m_dmWidth != m_srcWidth || m_dmHeight != m_srcHeight) {
    // Comes first because the design map is created from the heightfield, which must have the
    // design map's size by then.
    CQuillFunc* resample = AppendCall(main, "Calc.calc_HF_Resample");
    if (!SetCallArg<int32_t>(resample, 0, m_dmWidth) || !SetCallArg<int32_t>(resample, 1, m_dmHeight))
      return fail("cannot create fuunc");
  }
  // "Project.proj_RegSettings" of name / value pairs.
  auto regPairs = [&](const std::function<bool(CVarList&)>& fill) {
    CQuillFunc* reg = AppendCall(main, "Project.proj_RegSettings");
    // The comma expression reports the error and still returns false from a lambda that yields
    // bool.
    if (!reg) return fail("cannot create Func"), false;
    CVar* arg = reg->GetArgs().At(0);
    CVarList* list = arg ? arg->As<CVarList>() : nullptr;
    if (!list) return fail("cannot get function arg list"), false;
    return fill(*list);
  };
  // Adds a setting's name as an unnamed string; its value must be the very next item, so names and
  // values have to stay in pairs.
  auto name = [](CVarList& l, const char* n) { return l.AddValueT<std::string>(nullptr, n); };
  if (!regPairs([&](CVarList& l) {
        return name(l, "DM.nx") && l.AddValueT<int32_t>(nullptr, m_dmWidth) && name(l, "DM.ny") &&
               l.AddValueT<int32_t>(nullptr, m_dmHeight) && name(l, "DM.HF_in_DM") &&
               l.AddValueT<int32_t>(nullptr, m_ratio) && name(l, "HF.HorizScale") &&
               l.AddValueT<float>(nullptr, m_horizScale) && name(l, "HF.MosaicFlag") &&
               l.AddValueT<bool>(nullptr, m_mosaic) && name(l, "HF.MosaicSize") &&
               l.AddValueT<int32_t>("MosaicSize", m_tileSize);
      }))
    return;
  switch (AppendRegSettingsEx(main, "DM", "Settings.DM")) {
    case ECallFail::Call: return fail("cannot create Func");
    case ECallFail::Args: return fail("cannot get function arg list");
    case ECallFail::None: break;
  }
  if (!AppendCall(main, "Calc.calc_DM_CreateFromHF")) return fail("cannot create Func");
  // Registers the final heightfield size after the statement that creates the design map, which
  // still works from the imported one. With ratio 64 and a 16 pixel side, "HF.nx" is 1024.
  if (!regPairs([&](CVarList& l) {
        return name(l, "HF.MosaicFlag") && l.AddValueT<bool>(nullptr, m_mosaic) && name(l, "HF.MosaicSize") &&
               l.AddValueT<int32_t>(nullptr, m_tileSize) && name(l, "HF.nx") &&
               l.AddValueT<int32_t>(nullptr, m_ratio * m_dmWidth) && name(l, "HF.ny") &&
               l.AddValueT<int32_t>(nullptr, m_ratio * m_dmHeight);
      }))
    return;
  if (!SetCallArg<std::string>(AppendCall(main, "View.view_ShowMap"), 0, "DM")) fail("cannot create Func");
}

}  // namespace vorn
