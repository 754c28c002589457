/*
 * Runs the wizard panes that set up the maps derived from the heightfield: attributes, normals,
 * light map with its options and water absorption, and texture. Values are layered, later ones
 * winning: defaults, the "Default" preset, settings borrowed from maps earlier in the chain, then
 * the map's own project settings. The panes pass sizes, ratios and tiles along through the shared
 * AutoCalc list, which OnNext fills after its checks and a later pane's ShowPane reads once.
 * Commit then writes the fields into the main block's settings and, for four of the panes, hands
 * over a calculation job.
 */
#include "wizard/WizardPane_Derived.h"

#include <algorithm>
#include <cmath>

#include "app/VornApp.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "extensions/quill/QuillEngine.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "project/resources/Climate.h"
#include "wizard/WizardDlg.h"
#include "wizard/WizardPaneUtil.h"

namespace vorn {

namespace {

constexpr const char* kHelpBase = "https://vorn.example.org/help/wizard/";

bool NeedProject(const char* cls) {
  if (GetMapGroup()) return true;
  ReportError(StrFormat("%s::Commit error:\r\n - cannot get group handle", cls));
  return false;
}

// A question with Yes and No; not interactive it answers Yes.
bool AskedToSkip(const char* question) { return QueryUser(question, MB_YESNO | MB_ICONQUESTION, IDYES) != IDNO; }

// Leaves rt as it was when the heightfield is absent or not initialised. The texture pane relies
// on this: it tests srcKnown afterwards and falls back on the design map.
void SourceFromHF(SResTile& rt) {
  CMapWrap* hf = nullptr;
  if (GetMap("HF", &hf) && hf && hf->IsInit()) rt.SetSource(hf->GetWidth(), hf->GetHeight());
}

// Project type "DM" in AutoCalc.
bool AutoCalcSaysDM(const CVarList* autoCalc) {
  // A missing list or missing "ProjType" counts as no. The comparison ignores case, so "dm" and
  // "Dm" match as well.
  std::string type;
  if (!autoCalc || !autoCalc->GetValueA("ProjType", type)) return false;
  // The lambda takes unsigned char because toupper is undefined for negative values, which a plain
  // char can hold.
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::toupper(c); });
  return type == "DM";
}

// The reload from AutoCalc, once per pane object.
bool TakeReloadMarker(CWizardPane& pane, const CVarList* autoCalc) {
  // The marker is set on the first call that has a list, whatever the caller tests next, so that
  // showing the pane again does not overwrite what the user has edited since. Without a list the
  // marker is not used up, and a later showing can still reload.
  if (!autoCalc || pane.m_markers.ItemExistsA("NoReload")) return false;
  pane.m_markers.Create(VarID_void, "NoReload");
  return true;
}

// Both dimensions must be present, otherwise rt keeps its old size. They are the heightfield's own
// dimensions; the map's ratio is held separately in rt.
void ReadSize(const CVarList& autoCalc, SResTile& rt) {
  int32_t nx = 0, ny = 0;
  if (autoCalc.GetValueA("HF.nx", nx) && autoCalc.GetValueA("HF.ny", ny)) rt.SetSource(nx, ny);
}

// The mosaic flag and tile size of a map named in AutoCalc.
void ReadMosaic(const CVarList& autoCalc, const char* map, SResTile& rt) {
  // A missing flag keeps the one rt already has. The tile size is then read whenever the resulting
  // flag is set, even if that flag did not come from the list.
  bool mosaic = false;
  if (autoCalc.GetValueA(StrFormat("%s.MosaicFlag", map), mosaic)) rt.mosaic = mosaic;
  if (rt.mosaic) autoCalc.GetValueA(StrFormat("%s.MosaicSize", map), rt.tileSize);
}

// The list "Settings" of block "main", where the rows' settings keys start.
CVarList* SettingsRoot(CWizardPane& pane) {
  // A row key such as "TN.BumpMapping", put into this list, ends up at "Settings.TN.BumpMapping";
  // starting from "Settings.TN" would double the "TN". Returns null when the block or the list is
  // absent, which the normals' Commit turns into a failure.
  CQuillBlock* main = nullptr;
  return pane.GetMainBlock(&main) ? main->FindData<CVarList>("Settings") : nullptr;
}

// A tile size counts only for a mosaic.
template <class P>
bool IsMosaic(const P& pane) {
  return pane.mosaic;
}

// The effective ratio is stored, not the raw field. A tile size from an earlier pass may stay in
// the list after the mosaic is switched off, but ReadMosaic does not read it while the stored flag
// is false.
void SetAutoCalcSize(CVarList& autoCalc, const char* map, const char* ratioName, const SResTile& rt) {
  autoCalc.SetValueA<int32_t>(StrFormat("%s.%s", map, ratioName), rt.EffectiveRatio());
  autoCalc.SetValueA<bool>(StrFormat("%s.MosaicFlag", map), rt.mosaic);
  if (rt.mosaic) autoCalc.SetValueA<int32_t>(StrFormat("%s.MosaicSize", map), rt.tileSize);
}

}  // namespace

// ---- Attributes map ----

CWizardPane_AM::CWizardPane_AM() : CWizardPaneFields(kPaneAM) {
  m_title = "Attributes map calc.";
  m_presetKey = "AM";
  m_settingsKey = "AttribMap";
  m_helpLink = std::string(kHelpBase) + "attributes-map.html";
  m_paneCx = 210;
  m_paneCy = 100;
  m_hasPresets = true;
  // The order decides which value wins: table defaults first, then the preset over them, then the
  // project's values below.
  SetFieldDefaults(Fields(), *this);
  LoadPreset("Default");
  // The design map's climate and a mosaic heightfield's tiles come before
  // the attributes map's own settings.
  ReadProjSetting("DM.Climate", m_defaultClimate);
  // The heightfield's tiles are taken over only if it is a mosaic. A heightfield without tiles
  // therefore does not clear the mosaic flag that the default or the preset has set here.
  bool hfMosaic = false;
  if (ReadProjSetting("HF.MosaicFlag", hfMosaic) && hfMosaic) {
    ResTile().mosaic = true;
    ReadProjSetting("HF.MosaicSize", ResTile().tileSize);
  }
  ReadProjectFields();
  // The high-resolution row has a preset key but no settings key, so the project cannot supply it
  // and it is rebuilt from the ratio: 4 switches it on, 1 switches it off. It has to follow the
  // project read, which may change the ratio.
  ResTile().hiRes = ResTile().ratio > 1;
  SourceFromHF(ResTile());
}

FieldTable<CWizardPane_AM> CWizardPane_AM::Fields() {
  using P = CWizardPane_AM;
  static const SField<P> kRows[] = {
      {.member = &P::m_defaultClimate, .def = "", .label = "Default climate:", .presetKey = "DefaultClimate",
       .settingsKey = "AM.Climate"},
      {.member = &P::hiRes, .def = false, .label = "Make high-res attributes map", .presetKey = "HiResFlag"},
      {.member = &P::ratio, .def = int32_t(1), .label = "AM/HF ratio:", .lo = 1.f, .hi = 32.f, .presetKey = "AM_in_HF",
       .settingsKey = "AM.AM_in_HF"},
      {.member = &P::mosaic, .def = true, .label = "Split map into tiles (mosaic map)", .presetKey = "MosaicFlag",
       .settingsKey = "AM.MosaicFlag"},
      {.member = &P::tileSize, .def = int32_t(512), .label = "Tile size:", .lo = 64.f, .hi = 4096.f,
       .presetKey = "TileSize", .settingsKey = "AM.MosaicSize", .settingsWhen = &IsMosaic<P>},
  };
  return kRows;
}

// Entries that are null or not climates are passed over, and the names keep the order of the list.
// The result is empty when there is no application object or no climate list.
std::vector<std::string> CWizardPane_AM::GetClimateNames() {
  std::vector<std::string> names;
  CVornApp* app = GetVornApp();
  CVarList* list = nullptr;
  if (!app || !app->GetClimateList(&list) || !list) return names;
  for (CVar* var : *list)
    if (const CClimate* climate = var ? var->As<CClimate>() : nullptr) names.push_back(climate->m_Name);
  return names;
}

void CWizardPane_AM::ShowPane(CWizardDlg* wizard) {
  if (IsShown()) return;
  m_wizard = wizard;
  const bool newMap = WizardHasPane(*this, kPaneAlgorithms);
  CQuillBlock* main = nullptr;
  CVarList* autoCalc = GetAutoCalc(*this, false);
  // The guard against a second reload sits in the main block here, not in the pane's markers, so
  // it also holds for another pane object working on the same block.
  if (newMap && autoCalc && GetMainBlock(&main) && !main->ItemExistsA("Flags.NoReload.AM")) {
    ReadSize(*autoCalc, ResTile());
    main->CreateEx(VarID_void, "Flags.NoReload.AM");
    bool mosaic = false;
    if (autoCalc->GetValueA("HF.MosaicFlag", mosaic) && mosaic) {
      ResTile().mosaic = true;
      autoCalc->GetValueA("HF.MosaicSize", ResTile().tileSize);
    }
  }
  // Decides whether Commit registers the default climate. For a new map that is the case unless
  // AutoCalc names project type "DM"; otherwise it depends on the project having no usable design
  // map, from which climates would come.
  m_regClimate = newMap ? !AutoCalcSaysDM(autoCalc) : !IsMapUsable("DM");
  ShowPaneDlg(wizard);
  ShowGuidePage(26);
}

bool CWizardPane_AM::OnNext() {
  UpdateData(true);
  if (!ResTile().CheckSize("The attributes map size exceeds the limit of %d x %d for non-tiled maps. Please split into "
                      "tiles or reduce attributes map resolution.",
                      "The attributes map size exceeds limit of %d x %d for tiled maps. Please reduce attributes map "
                      "resolution."))
    return false;
  // Written after the size check has passed, so the panes for normals, light map and texture take
  // over a ratio and tiles that were accepted here.
  if (CVarList* autoCalc = GetAutoCalc(*this, true)) SetAutoCalcSize(*autoCalc, "AM", "AM_in_HF", ResTile());
  return true;
}

void CWizardPane_AM::Commit() {
  UpdateData(true);
  CQuillBlock* main = nullptr;
  if (!GetMainBlock(&main)) return;
  // Must come before CommitSettings, which writes the ratio row. A ratio of 4 left over from a
  // cleared high-resolution check would otherwise be stored as 4.
  if (!ResTile().hiRes) ResTile().ratio = 1;
  if (!CommitSettings("Settings.AM")) return;
  if (m_regClimate) {
    CQuillFunc* call = nullptr;
    // Clearing is queued before registering; the other way round, the default climate would be
    // wiped again.
    main->AddFuncCall("Project.proj_ClearClimates", &call);
    // Reset so that the test below sees a null if the second call is not created, and not the
    // pointer left from the first.
    call = nullptr;
    CVar* arg = nullptr;
    if (!main->AddFuncCall("Project.proj_RegClimate", &call) || !call || !(arg = call->GetArgs().At(0)) ||
        !arg->Set<std::string>(m_defaultClimate)) {
      ReportError("CWizardPane_AM::Commit error:\r\n - cannot create func");
      return;
    }
  }
  // Comes after the climate calls, so that they stand in the block ahead of this job, and is not
  // reached when the registering call could not be built.
  AddSettingsAndJob(*this, kClassName, 4);
}

// ---- Normals ----

CWizardPane_Normals::CWizardPane_Normals() : CWizardPaneFields(kPaneNormals) {
  m_title = "Normal mapping";
  m_presetKey = "TN";
  m_settingsKey = "Normals";
  m_helpLink = std::string(kHelpBase) + "normal-mapping.html";
  m_paneCx = 210;
  m_paneCy = 120;
  m_hasPresets = true;
  SetFieldDefaults(Fields(), *this);
  LoadPreset("Default");
  // The heightfield's and the attributes map's tiles come before the
  // normals' own.
  for (const char* map : {"HF", "AM"}) {
    // The attributes map is read second, so its tiles win over the heightfield's where the project
    // has both. The normals' own settings, read after the loop, win over either.
    ReadProjSetting(StrFormat("%s.MosaicFlag", map).c_str(), ResTile().mosaic);
    ReadProjSetting(StrFormat("%s.MosaicSize", map).c_str(), ResTile().tileSize);
  }
  // The check is rebuilt only if the project really held a ratio for the normals. If not, the
  // preset's own high-resolution flag stands.
  if (ReadProjectFields().HasBy(Fields(), EFieldKey::Settings, "TN.TN_in_HF")) ResTile().hiRes = ResTile().ratio > 1;
  SourceFromHF(ResTile());
}

FieldTable<CWizardPane_Normals> CWizardPane_Normals::Fields() {
  using P = CWizardPane_Normals;
  static const SField<P> kRows[] = {
      {.member = &P::m_bump, .def = true, .label = "Apply bump mapping", .presetKey = "BumpMapping",
       .settingsKey = "TN.BumpMapping"},
      {.member = &P::m_tangent, .def = false, .label = "Generate tangent-space bump map", .presetKey = "TangentFlag",
       .settingsKey = "TN.TangentFlag"},
      {.member = &P::hiRes, .def = false, .label = "Make high-res normals map", .presetKey = "HiResFlag"},
      {.member = &P::ratio, .def = int32_t(1), .label = "TN/HF ratio:", .lo = 1.f, .hi = 32.f, .presetKey = "TN_in_HF",
       .settingsKey = "TN.TN_in_HF"},
      {.member = &P::mosaic, .def = true, .label = "Split map into tiles (mosaic map)", .presetKey = "MosaicFlag",
       .settingsKey = "TN.MosaicFlag"},
      {.member = &P::tileSize, .def = int32_t(512), .label = "Tile size:", .lo = 64.f, .hi = 4096.f,
       .presetKey = "TileSize", .settingsKey = "TN.MosaicSize", .settingsWhen = &IsMosaic<P>},
  };
  return kRows;
}

void CWizardPane_Normals::ShowPane(CWizardDlg* wizard) {
  if (IsShown()) return;
  m_wizard = wizard;
  CVarList* autoCalc = GetAutoCalc(*this, false);
  CMapGroup* group = GetMapGroup();
  // TakeReloadMarker stands first so that the one reload is used up even if the conditions after
  // it fail. It also guarantees a list that is not null for the reads in the body.
  if (TakeReloadMarker(*this, autoCalc) && group &&
      (!group->GroupSettingExists("LM") || WizardHasPane(*this, kPaneAlgorithms))) {
    ReadSize(*autoCalc, ResTile());
    // Tiles follow the closest earlier map that is planned: the attributes map if AutoCalc has it,
    // otherwise the heightfield.
    ReadMosaic(*autoCalc, autoCalc->ItemExistsA("AM") ? "AM" : "HF", ResTile());
    if (autoCalc->GetValueA("AM.AM_in_HF", ResTile().ratio)) ResTile().hiRes = ResTile().ratio > 1;
  }
  ShowPaneDlg(wizard);
  ShowGuidePage(27);
}

// Tangent space is an option of bump mapping and cannot stay set without it. Switching bump
// mapping on again does not bring it back.
void CWizardPane_Normals::OnBumpClicked(bool on) {
  m_bump = on;
  if (!on) m_tangent = false;
}

// With the algorithms pane in the wizard, an attributes map counts only if its generation is
// planned in AutoCalc; one that exists in the current project does not help. Otherwise a pane that
// will make it or a usable existing map is enough. The light-map options pane asks the same
// question through this function.
bool IsAttributesMapMissing(const CWizardPane& pane) {
  if (WizardHasPane(pane, kPaneAlgorithms)) {
    const CVarList* autoCalc = GetAutoCalc(pane, false);
    return !autoCalc || !autoCalc->ItemExistsA("Ops.GenAM");
  }
  return !WizardHasPane(pane, kPaneAM) && !IsMapUsable("AM");
}

bool CWizardPane_Normals::IsAMMissing() const { return IsAttributesMapMissing(*this); }

bool CWizardPane_Normals::OnNext() {
  UpdateData(true);
  if (!ResTile().CheckSize(
          "The normal map size exceeds the limit of %d x %d for non-tiled maps. Please split into tiles "
          "or reduce normal map resolution.",
          "The normal map size exceeds limit of %d x %d for tiled maps. Please reduce normal map "
          "resolution."))
    return false;
  CVarList* autoCalc = GetAutoCalc(*this, true);
  if (!autoCalc) return true;
  if (m_bump && IsAMMissing() &&
      AskedToSkip("You have chosen to apply bump-mapping, but the required attributes map does not exist.\r\n\r\n"
                  "Do you wish to skip bump-mapping the terrain normals?")) {
    // Yes switches the option off, refreshes the controls and keeps the user on this pane to see
    // the change; the next call to OnNext then passes this test. No keeps bump mapping and goes
    // on.
    OnBumpClicked(false);
    UpdateData(false);
    return false;
  }
  // Stored after the question so that the list holds the final choice. The light-map options pane
  // reads "TN.BumpMapping" from here to warn about bump mapping applied twice.
  autoCalc->SetValueA<bool>("TN.BumpMapping", m_bump);
  autoCalc->SetValueA<bool>("TN.TangentFlag", m_tangent);
  SetAutoCalcSize(*autoCalc, "TN", "TN_in_HF", ResTile());
  return true;
}

void CWizardPane_Normals::Commit() {
  CommitCalcPane(*this, kClassName, "Settings.TN", 5, [this](CVarList&) {
    // Commit's pull comes first: the ratio counts only in high resolution.
    if (!ResTile().hiRes) ResTile().ratio = 1;
    CVarList* settings = SettingsRoot(*this);
    return settings && PutSettings(*settings);
  }, false);
}

// ---- The sun ----

float SunAngle(float x, float y) {
  // Gives the angle of (x, y) in radians, from -pi/2 up to 3pi/2 and not the -pi to pi of atan2:
  // (-1, -1) gives 0.785 + 3.142 = 3.927. The test for x = 0 avoids a division by zero, and (0, 0)
  // gives 0. OnMousePoint's offsets and clamps depend on this range.
  if (x == 0.f) return y > 0.f ? 1.570795f : (y < 0.f ? -1.570795f : 0.f);
  float a = std::atan(y / x);
  if (x < 0.f) a += 3.14159f;
  return a;
}

// Turns a pixel offset through polar form. Screen y grows downwards, so positive degrees turn
// clockwise: (0, -20) by 90 has angle -90 + 90 = 0 and radius 20, giving (20, 0). The casts cut
// towards zero, so results can be a pixel short.
SSunPoint SunRotate(int x, int y, float degrees) {
  const float r = std::sqrt(float(x * x + y * y));
  const float t = SunAngle(float(x), float(y)) + degrees * 3.14159f / 180.f;
  return {static_cast<int>(std::cos(t) * r), static_cast<int>(std::sin(t) * r)};
}

// Channels below 100 stop at 0, since an unsigned byte would wrap round to a bright value. The
// default sun 255, 240, 210 becomes 155, 140, 110.
ColourRGB SunDarken(ColourRGB c) {
  auto d = [](uint8_t v) { return uint8_t(v < 100 ? 0 : v - 100); };
  return {d(c.r), d(c.g), d(c.b)};
}

CWizardPane_LightMap::CWizardPane_LightMap() : CWizardPaneFields(kPaneLightMap) {
  m_title = "Light mapping";
  m_presetKey = "LM.GenLM";
  m_settingsKey = "LightMap";
  m_helpLink = std::string(kHelpBase) + "light-mapping.html";
  m_paneCx = 285;
  m_paneCy = 110;
  m_hasPresets = true;
  InitFields();
}

FieldTable<CWizardPane_LightMap> CWizardPane_LightMap::Fields() {
  using P = CWizardPane_LightMap;
  // Angles are in degrees. The elevation carries bounds in its row; the azimuth has none, and
  // mouse input brings it into 0 to 359 by itself.
  static const SField<P> kRows[] = {
      {.member = &P::m_sun, .def = ColourRGB{255, 240, 210}, .presetKey = "Sun", .settingsKey = "LM.Sun"},
      {.member = &P::m_amb, .def = ColourRGB{230, 245, 255}, .presetKey = "Amb", .settingsKey = "LM.Amb"},
      {.member = &P::m_spec, .def = ColourRGB{255, 255, 255}, .presetKey = "Spec", .settingsKey = "LM.Spec"},
      {.member = &P::m_azim, .def = 0.f, .presetKey = "Azim", .settingsKey = "LM.Azim"},
      {.member = &P::m_elev, .def = 30.f, .lo = 0.f, .hi = 90.f, .presetKey = "Elev", .settingsKey = "LM.Elev"},
      {.member = &P::m_brightness, .def = 1.f, .presetKey = "Brightness", .settingsKey = "LM.Brightness"},
      {.member = &P::m_sunAmbRatio, .def = 0.75f, .presetKey = "SunAmbRatio", .settingsKey = "LM.SunAmbRatio"},
  };
  return kRows;
}

// Places the two pictures side by side with the same size and top. The built-in numbers give 22,
// 53, 95, 121 for direction and 120, 53, 193, 121 for elevation; with a wizard, its window
// settings can replace them.
void CWizardPane_LightMap::ComputeBoxes() {
  int32_t xElev = 120, xAzim = 22, yPos = 53, nx = 73, ny = 68;
  if (m_wizard) {
    auto read = [this](const char* name, int32_t& v) {
      m_wizard->GetWndSettingDPI(StrFormat("Panes.%s.CustomDraw.AzimElev.%s", m_settingsKey.c_str(), name).c_str(),
                                 VarID_int, &v, false);
    };
    read("xElev", xElev);
    read("xAzim", xAzim);
    read("yPos", yPos);
    read("nx", nx);
    read("ny", ny);
  }
  m_dirBox = {xAzim, yPos, xAzim + nx, yPos + ny};
  m_elevBox = {xElev, yPos, xElev + nx, yPos + ny};
}

void CWizardPane_LightMap::ShowPane(CWizardDlg* wizard) {
  if (IsShown()) return;
  // Set before ComputeBoxes, which would otherwise use the built-in numbers. The boxes in turn
  // must stand before the dialog appears, since drawing and mouse hits both depend on them.
  m_wizard = wizard;
  ComputeBoxes();
  ShowPaneDlg(wizard);
  ShowGuidePage(13);
}

SSunDrawing CWizardPane_LightMap::DirectionPicture() const {
  SSunDrawing d;
  d.box = m_dirBox;
  d.fill = m_amb;
  d.pen = SunDarken(m_amb);
  d.discFill = m_sun;
  d.discPen = SunDarken(m_sun);
  // Shapes are laid out around this centre as if the sun stood at the top, then turned by the
  // azimuth. With the built-in box the centre is (58, 87); at azimuth 90 the disc at (0, -20)
  // turns to (20, 0) and is drawn at (78, 87).
  const SSunPoint m{m_dirBox.left + (m_dirBox.right - m_dirBox.left) / 2,
                    m_dirBox.top + (m_dirBox.bottom - m_dirBox.top) / 2};
  auto at = [&](int x, int y) {
    const SSunPoint r = SunRotate(x, y, m_azim);
    return SSunPoint{m.x + r.x, m.y + r.y};
  };
  // The arrow's tip is at (0, 25), opposite the disc, so it points the way the light travels. The
  // two short lines added below form its head.
  d.lines.push_back({at(0, 25), at(0, -10)});
  d.disc = at(0, -20);
  d.lines.push_back({at(0, 25), at(5, 20)});
  d.lines.push_back({at(0, 25), at(-5, 20)});
  return d;
}

SSunDrawing CWizardPane_LightMap::ElevationPicture() {
  SSunDrawing d;
  d.box = m_elevBox;
  d.fill = m_amb;
  d.pen = SunDarken(m_amb);
  d.discFill = m_sun;
  d.discPen = SunDarken(m_sun);
  // The corner of the angle moves right as the sun rises, to keep the figure balanced in its box.
  // The cosine minus one is never positive, so the shift is added: 30 degrees gives left + 11, and
  // 90 gives left + 19 because the cast cuts 9.99 to 9.
  const SSunPoint o{m_elevBox.left + 10 - static_cast<int>(10.f * (std::cos(m_elev * 3.14159f / 180.f) - 1.f)),
                    m_elevBox.bottom - 10};
  // Kept for OnMousePoint, which measures the elevation from this point. The picture therefore has
  // to be made before a click in its box is evaluated, and again after the elevation changes.
  m_origin = o;
  d.lines.push_back({o, {o.x + 35, o.y}});
  // The angle is negated because screen y grows downwards. At 30 degrees the ray's end is (30,
  // -17) and the sun's (38, -22) from the corner, so the disc lies just beyond the ray.
  const SSunPoint ray = SunRotate(35, 0, -m_elev), sun = SunRotate(45, 0, -m_elev);
  d.lines.push_back({o, {o.x + ray.x, o.y + ray.y}});
  d.disc = {o.x + sun.x, o.y + sun.y};
  // An exact comparison works because both clamps yield exactly 90. A right angle is marked with a
  // small square, other angles with an arc.
  if (m_elev == 90.f) {
    d.lines.push_back({{o.x, o.y - 10}, {o.x + 10, o.y - 10}});
    d.lines.push_back({{o.x + 10, o.y - 10}, {o.x + 10, o.y}});
  } else {
    d.arc = true;
    d.arcCentre = o;
    d.arcDegrees = m_elev;
  }
  return d;
}

// Returns 1 if the azimuth was set, 2 if the elevation was, and 0 for a point outside both boxes.
// Points on the edges count as inside.
int CWizardPane_LightMap::OnMousePoint(int x, int y) {
  const SRect32& a = m_dirBox;
  if (x >= a.left && x <= a.right && y >= a.top && y <= a.bottom) {
    const int cx = (a.left + a.right) / 2, cy = (a.top + a.bottom) / 2;
    // Adding 90 makes straight up the zero, matching the picture: above the centre gives -90 + 90
    // = 0, to the right 0 + 90 = 90. The centre itself also gives 90, as SunAngle returns 0 there.
    int deg = static_cast<int>(SunAngle(float(x - cx), float(y - cy)) * 180.f / 3.14159f + 90.f);
    if (deg < 0) deg += 360;
    m_azim = float(deg);
    return 1;
  }
  const SRect32& e = m_elevBox;
  if (x >= e.left && x <= e.right && y >= e.top && y <= e.bottom) {
    // The y difference is reversed so that up is positive. The clamp handles the other quadrants:
    // a point up and to the left at 135 becomes 90, one below and to the right at -20 becomes 0.
    const int deg = static_cast<int>(SunAngle(float(x - m_origin.x), float(m_origin.y - y)) * 180.f / 3.14159f);
    m_elev = float(std::clamp(deg, 0, 90));
    return 2;
  }
  return 0;
}

bool CWizardPane_LightMap::ClampElevation() {
  // The return value tells the caller whether the value had to move: 95 becomes 90 with true, 30
  // stays with false.
  const float clamped = std::clamp(m_elev, 0.f, 90.f);
  if (clamped == m_elev) return false;
  m_elev = clamped;
  return true;
}

void CWizardPane_LightMap::Commit() {
  // Of the three light-map panes this one hands over the job number; the options and water panes
  // only put their settings under the same "Settings.LM".
  CommitCalcPane(*this, "CWizardPane_LightMap", "Settings.LM", 6, [this](CVarList&) {
    // The rows' keys start at "Settings", the list above "Settings.LM".
    CQuillBlock* main = nullptr;
    CVarList* settings = GetMainBlock(&main) ? main->FindData<CVarList>("Settings") : nullptr;
    return settings && PutSettings(*settings);
  });
}


// ---- Light-map options ----

CWizardPane_LightMap2::CWizardPane_LightMap2() : CWizardPaneFields(kPaneLightMap2) {
  m_title = "Light mapping";
  m_presetKey = "LM.Pane2";
  m_settingsKey = "LightMap2";
  m_helpLink = std::string(kHelpBase) + "light-mapping.html";
  m_paneCx = 210;
  m_paneCy = 150;
  m_hasPresets = true;
  SetFieldDefaults(Fields(), *this);
  LoadPreset("Default");
  // The maps' sizes and the other maps' tiles come before the light map's
  // own settings.
  CMapWrap* hf = nullptr;
  CMapWrap* dm = nullptr;
  if (GetMap("HF", &hf) && hf) {
    // A loaded heightfield gives its real size and tiles. If it is not initialised, the design map
    // stands in at 64 heightfield points per cell, so 16 x 16 counts as 1024 x 1024.
    if (hf->IsInit()) {
      if (hf->GetMosaicFlag()) {
        ResTile().mosaic = true;
        ResTile().tileSize = hf->GetMosaicTileSize();
      }
      ResTile().SetSource(hf->GetWidth(), hf->GetHeight());
    } else if (GetMap("DM", &dm) && dm && dm->IsInit()) {
      ResTile().SetSource(dm->GetWidth() * 64, dm->GetHeight() * 64);
    }
  }
  // Read from the earliest to the latest map in the chain, so the normals' tiles win over the
  // attributes map's, and those over the heightfield's.
  for (const char* map : {"HF", "AM", "TN"}) {
    ReadProjSetting(StrFormat("%s.MosaicFlag", map).c_str(), ResTile().mosaic);
    ReadProjSetting(StrFormat("%s.MosaicSize", map).c_str(), ResTile().tileSize);
  }
  ReadProjectFields();
  ResTile().hiRes = ResTile().ratio > 1;
}

FieldTable<CWizardPane_LightMap2> CWizardPane_LightMap2::Fields() {
  using P = CWizardPane_LightMap2;
  // The table holds the preset's order; the ranks give the commit's.
  static const SField<P> kRows[] = {
      {.member = &P::ratio, .def = int32_t(1), .label = "LM/HF ratio", .lo = 1.f, .hi = 32.f, .presetKey = "LM_in_HF",
       .settingsKey = "LM.LM_in_HF", .settingsRank = 8},
      {.member = &P::mosaic, .def = true, .label = "Split map into tiles (mosaic map)", .presetKey = "MosaicFlag",
       .settingsKey = "LM.MosaicFlag", .settingsRank = 6},
      {.member = &P::tileSize, .def = int32_t(512), .label = "Tile size:", .lo = 64.f, .hi = 4096.f,
       .presetKey = "MosaicSize", .settingsKey = "LM.MosaicSize", .settingsWhen = &IsMosaic<P>, .settingsRank = 7},
      {.member = &P::m_shadow, .def = true, .label = "Use shadow map", .presetKey = "ShadowFlag",
       .settingsKey = "LM.ShadowFlag", .settingsRank = 2},
      {.member = &P::m_specular, .def = true, .label = "Specular lighting", .presetKey = "SpecularFlag",
       .settingsKey = "LM.SpecularFlag", .settingsRank = 3},
      {.member = &P::m_recalcShadow, .def = false, .label = "(re-calculate shadows)", .presetKey = "RecalcShadowFlag",
       .settingsKey = "LM.RecalcShadowFlag", .settingsRank = 4},
      {.member = &P::m_bump, .def = false, .label = "Apply bump-mapping", .presetKey = "BumpMapping",
       .settingsKey = "LM.BumpMapping", .settingsRank = 5},
      {.member = &P::m_useWM, .def = true, .label = "Water effects", .presetKey = "UseWM", .settingsKey = "LM.UseWM",
       .settingsRank = 1},
      // Shown as the ratio's check; it follows the ratio.
      {.member = &P::hiRes, .def = false, .label = "Make high-resolution light map"},
  };
  return kRows;
}

// The high-resolution check has no preset key in this pane, so a preset that changes the ratio
// would leave it stale without this.
void CWizardPane_LightMap2::OnPresetLoaded() { ResTile().hiRes = ResTile().ratio > 1; }

void CWizardPane_LightMap2::ShowPane(CWizardDlg* wizard) {
  if (IsShown()) return;
  m_wizard = wizard;
  CVarList* autoCalc = GetAutoCalc(*this, false);
  CMapGroup* group = GetMapGroup();
  if (TakeReloadMarker(*this, autoCalc) && group &&
      (!group->GroupSettingExists("LM") || WizardHasPane(*this, kPaneAlgorithms))) {
    ReadSize(*autoCalc, ResTile());
    // The closest earlier map in AutoCalc supplies the tiles: normals, then attributes, then
    // heightfield. The ratio on the next line comes from the normals alone.
    ReadMosaic(*autoCalc, autoCalc->ItemExistsA("TN") ? "TN" : (autoCalc->ItemExistsA("AM") ? "AM" : "HF"), ResTile());
    autoCalc->GetValueA("TN.TN_in_HF", ResTile().ratio);
    ResTile().hiRes = ResTile().ratio > 1;
  }
  ShowPaneDlg(wizard);
  ShowGuidePage(14);
}

void CWizardPane_LightMap2::UpdateData(bool save) {
  CWizardPaneFields::UpdateData(save);
  // A refresh of the controls also brings the following pane into line with the water option. That
  // is how OnNext, by clearing m_useWM and calling UpdateData(false), gets the water pane removed.
  if (!save && IsShown()) PlaceWaterPane();
}

void CWizardPane_LightMap2::PlaceWaterPane() {
  CWizardDlg* wizard = nullptr;
  if (!GetWizard(&wizard)) return;
  CWizardPane* active = nullptr;
  // The wizard's calls below concern the pane that follows the active one, so they must not run
  // while another pane is active. The type test further down keeps repeated refreshes from adding
  // a second water pane.
  if (!wizard->GetActivePane(&active) || active != this) return;
  if (!m_useWM)
    wizard->KillNextPaneIf(kPaneLMWater);
  else if (!wizard->IsNextPaneType(kPaneLMWater))
    wizard->AddNextPane(kPaneLMWater);
}

bool CWizardPane_LightMap2::IsRecalcVisible() const {
  // Offered only where there is something to calculate again: shadows are in use, the wizard is
  // not building a new map, and a shadow map exists.
  return m_shadow && !WizardHasPane(*this, kPaneAlgorithms) && IsMapUsable("SH", false);
}

void CWizardPane_LightMap2::OnHiResClicked(bool on) {
  ResTile().hiRes = on;
  if (!on) ResTile().ratio = 1;
}

bool CWizardPane_LightMap2::OnNext() {
  UpdateData(true);
  if (!ResTile().CheckSize(
          "The light map size exceeds the limit of %d x %d for non-tiled maps. Please split into tiles "
          "or reduce light map resolution.",
          "The light map size exceeds limit of %d x %d for tiled maps. Please reduce light map "
          "resolution."))
    return false;
  CVarList* autoCalc = GetAutoCalc(*this, true);
  if (!autoCalc) return true;
  // Returns true when the user agrees to drop bump mapping. OnNext then returns false, so the pane
  // stays and shows the changed option.
  auto skipBump = [this](const char* question) {
    if (!AskedToSkip(question)) return false;
    m_bump = false;
    UpdateData(false);
    return true;
  };
  if (m_bump) {
    if (IsAttributesMapMissing(*this) &&
        skipBump("You have chosen to apply bump-mapping, but the required attributes map does not exist.\r\n\r\n"
                 "Do you wish to skip bump-mapping the light map?"))
      return false;
  }
  if (m_bump) {
    // If the normals pane is in this wizard, its OnNext has left the choice in AutoCalc; otherwise
    // the project's stored setting tells. The value stays false when neither has one.
    bool tnBump = false;
    if (WizardHasPane(*this, kPaneNormals))
      autoCalc->GetValueA("TN.BumpMapping", tnBump);
    else
      ReadProjSetting("TN.BumpMapping", tnBump);
    if (tnBump && skipBump("You have chosen to apply bump-mapping to both the terrain normals and the light map.\r\n"
                           "This is unnecessary, as the two operations are equivalent.\r\n\r\n"
                           "Do you wish to skip bump-mapping the light map?"))
      return false;
  }
  // A pane that will make the water map settles the matter. Without one, an existing water map
  // counts only when the wizard is not building a new map.
  if (m_useWM && !WizardHasPane(*this, kPaneWaterFlood) && !WizardHasPane(*this, kPaneWaterTable) &&
      (WizardHasPane(*this, kPaneAlgorithms) || !IsMapUsable("WM")) &&
      AskedToSkip("You have chosen to apply water effects to the light map, but no water map exisits.\r\n\r\n"
                  "Do you wish to disable water effects the light map?")) {
    m_useWM = false;
    UpdateData(false);
    return false;
  }
  SetAutoCalcSize(*autoCalc, "LM", "LM_in_HF", ResTile());
  return true;
}

void CWizardPane_LightMap2::Commit() {
  UpdateData(true);
  // Comes after the pull from the controls, which may bring in a new ratio, and before
  // CommitSettings writes it.
  ResTile().ratio = ResTile().EffectiveRatio();
  CommitSettings("Settings.LM");
}

// ---- Water effects ----

CWizardPane_LM_Water::CWizardPane_LM_Water() : CWizardPaneFields(kPaneLMWater) {
  m_title = "Light/water effects";
  m_presetKey = "LM.WaterAbs";
  m_settingsKey = "WaterAbs";
  m_helpLink = std::string(kHelpBase) + "water-absorption.html";
  m_paneCx = 240;
  m_paneCy = 160;
  m_hasPresets = true;
  SetFieldDefaults(Fields(), *this);
  LoadPreset("Default");
  // An older project keeps the half-depths as "LM.WaterAbs": it moves to
  // "LM.AbsRGB" before the rows are read.
  Vector3f abs{};
  // The old key is tried only if the new one is absent, so the move happens once per project. The
  // new setting is stored before the old one is deleted.
  if (CMapGroup* group = GetMapGroup(); group && !ReadProjSetting("LM.AbsRGB", abs) &&
                                        ReadProjSetting("LM.WaterAbs", abs)) {
    m_abs = abs;
    group->SetSetting("LM.AbsRGB", abs);
    group->DelGroupSetting("LM.WaterAbs");
  }
  ReadProjectFields();
}

FieldTable<CWizardPane_LM_Water> CWizardPane_LM_Water::Fields() {
  using P = CWizardPane_LM_Water;
  // The table holds the preset's order; the ranks give the commit's.
  static const SField<P> kRows[] = {
      {.member = &P::m_abs, .def = Vector3f{20.f, 50.f, 100.f}, .label = "Absorption half-depths",
       .presetKey = "AbsRGB", .settingsKey = "LM.AbsRGB", .settingsRank = 1},
      {.member = &P::m_defaultTx, .def = 1.f, .label = "Generic transmission coefficient:", .presetKey = "DefaultTx",
       .settingsKey = "LM.DefaultTx", .settingsRank = 3},
      {.member = &P::m_fresnel, .def = true, .label = "Transmission by Fresnel", .presetKey = "DoFresnel",
       .settingsKey = "LM.DoFresnel", .settingsRank = 2},
  };
  return kRows;
}

void CWizardPane_LM_Water::ShowPane(CWizardDlg* wizard) {
  if (IsShown()) return;
  ShowPaneDlg(wizard);
  ShowGuidePage(15);
}

void CWizardPane_LM_Water::HidePane() {
  if (!IsShown()) return;
  // The controls must be read before the dialog is hidden, and the block is filled from the fields
  // this updates. A pane that is not shown has returned already, as there is nothing to read.
  UpdateData(true);
  // The light-map job reads them from the block itself, by the same keys.
  CQuillBlock* main = nullptr;
  if (GetMainBlock(&main)) PutSettings(*main);
  HidePaneDlg(false);
}

// The slider is logarithmic, 25 steps per power of ten: 0.1 is at 0, 1 at 25, 10 at 50 and 1000 at
// 100. Written as a negation, the test also sends NaN to 0, and it keeps zero and negative depths
// away from the logarithm.
int CWizardPane_LM_Water::DepthToPos(float depth) {
  if (!(depth > 0.f)) return 0;
  const float pos = (std::log10(depth) + 1.f) * 25.f;
  return std::clamp(static_cast<int>(pos), 0, 100);
}

// Inverse of DepthToPos, but positions are whole numbers, so a round trip is not exact: depth 20
// goes to position 57, which gives about 19.05.
float CWizardPane_LM_Water::PosToDepth(int pos) { return std::pow(10.f, float(pos) * 4.f / 100.f - 1.f); }

// Keeps about three significant digits over the slider's range: 2.50, 25.0, 250.
std::string CWizardPane_LM_Water::DepthText(float depth) {
  if (depth < 10.f) return StrFormat("%.2f", depth);
  if (depth < 100.f) return StrFormat("%.1f", depth);
  return StrFormat("%.0f", depth);
}

// Returns false and leaves the depths alone for a bad channel or text that does not start with a
// number. Text after the number is ignored, so "12 m" gives 12. Channels 0 to 2 index x, y and z
// as three floats in a row, which ties this to the layout of Vector3f.
bool CWizardPane_LM_Water::OnDepthEdited(int channel, const std::string& text) {
  if (channel < 0 || channel > 2) return false;
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  if (text.empty() || end == text.c_str() || std::isnan(v)) return false;
  (&m_abs.x)[channel] = v;
  return true;
}

// HidePane has already pulled the controls into the fields when the pane was left.
void CWizardPane_LM_Water::Commit() { CommitSettings("Settings.LM"); }

// ---- Texture ----

CWizardPane_Texture::CWizardPane_Texture() : CWizardPaneFields(kPaneTexture) {
  m_title = "Texture settings";
  m_presetKey = "TX";
  m_settingsKey = "Texture";
  m_helpLink = std::string(kHelpBase) + "texture-map.html";
  m_paneCx = 210;
  m_paneCy = 140;
  m_hasPresets = true;
  SetFieldDefaults(Fields(), *this);
  LoadPreset("Default");
  if (GetMapGroup()) {
    CMapWrap* map = nullptr;
    // The light map is the first choice for tiles because the texture follows it in the chain; the
    // texture's own settings can still replace them below.
    if (GetMap("LM", &map) && map && map->IsInit() && map->GetMosaicFlag()) {
      ResTile().mosaic = true;
      ResTile().tileSize = map->GetMosaicTileSize();
    }
    SourceFromHF(ResTile());
    // SourceFromHF leaves srcKnown unset when there is no heightfield to measure. The design map's
    // size times 64 then serves as the source size.
    if (!ResTile().srcKnown && GetMap("DM", &map) && map && map->IsInit())
      ResTile().SetSource(map->GetWidth() * 64, map->GetHeight() * 64);
    // The attributes map's and the light map's ratios come before the
    // texture's own.
    ReadProjSetting("AM.AM_in_HF", ResTile().ratio);
    // Read after the attributes map's ratio, so it wins where both exist.
    ReadProjSetting("LM.LM_in_HF", ResTile().ratio);
    ReadProjectFields();
  }
  ResTile().hiRes = ResTile().ratio > 1;
  // The anti-aliasing check is not a table row; it mirrors whether the radius is other than zero
  // and must be set once the radius is final.
  m_aaCheck = m_maxRadAA != 0;
}

FieldTable<CWizardPane_Texture> CWizardPane_Texture::Fields() {
  using P = CWizardPane_Texture;
  // The table holds the preset's order; the ranks give the commit's.
  static const SField<P> kRows[] = {
      {.member = &P::ratio, .def = int32_t(1), .label = "TX/HF ratio", .lo = 1.f, .hi = 32.f, .presetKey = "TX_in_HF",
       .settingsKey = "TX.TX_in_HF", .settingsRank = 4},
      {.member = &P::mosaic, .def = true, .label = "Split map into tiles (mosaic map)", .presetKey = "MosaicFlag",
       .settingsKey = "TX.MosaicFlag", .settingsRank = 5},
      {.member = &P::tileSize, .def = int32_t(512), .label = "Tile size:", .lo = 1.f, .hi = 4096.f,
       .presetKey = "MosaicSize", .settingsKey = "TX.MosaicSize", .settingsRank = 6},
      {.member = &P::m_useLM, .def = true, .label = "Use light map", .presetKey = "UseLM", .settingsKey = "TX.UseLM",
       .settingsRank = 1},
      {.member = &P::m_useTX, .def = true, .label = "Interpolate textures", .presetKey = "UseTX",
       .settingsKey = "TX.UseTX", .settingsRank = 2},
      {.member = &P::m_useStrata, .def = true, .label = "Allow strata overlays", .presetKey = "UseStrata",
       .settingsKey = "TX.UseStrata", .settingsRank = 3},
      {.member = &P::m_maxRadAA, .def = int32_t(4), .label = "Anti-aliasing", .lo = 0.f, .hi = 32.f,
       .presetKey = "MaxRadAA", .settingsKey = "TX.MaxRadAA", .settingsRank = 7},
      // Shown as the ratio's check; it follows the ratio.
      {.member = &P::hiRes, .def = false, .label = "Make high-resolution texture"},
  };
  return kRows;
}

// Neither check has a preset key, so both are rebuilt from the values the preset has just loaded.
void CWizardPane_Texture::OnPresetLoaded() {
  ResTile().hiRes = ResTile().ratio > 1;
  m_aaCheck = m_maxRadAA != 0;
}

void CWizardPane_Texture::ShowPane(CWizardDlg* wizard) {
  if (IsShown()) return;
  m_wizard = wizard;
  CVarList* autoCalc = GetAutoCalc(*this, false);
  CMapGroup* group = GetMapGroup();
  if (TakeReloadMarker(*this, autoCalc) && group &&
      (!group->GroupSettingExists("TX") || WizardHasPane(*this, kPaneAlgorithms))) {
    ReadSize(*autoCalc, ResTile());
    const char* map = "HF";
    // Searched from the latest map back to the earliest, stopping at the first that AutoCalc has,
    // so tiles come from the closest one. The heightfield remains if none is found.
    for (const char* m : {"LM", "TN", "AM"})
      if (autoCalc->ItemExistsA(m)) {
        map = m;
        break;
      }
    ReadMosaic(*autoCalc, map, ResTile());
    autoCalc->GetValueA("LM.LM_in_HF", ResTile().ratio);
    ResTile().hiRes = ResTile().ratio > 1;
  }
  m_aaCheck = m_maxRadAA != 0;
  ShowPaneDlg(wizard);
  ShowGuidePage(17);
}

// The slider steps through powers of two, with 0 for off: radius 1 is at 1, 4 at 3 and 32 at 6.
// Values in between go down, so 5 is also at 3. The small addend keeps a quotient such as
// 2.9999999999 from being cut to 2.
int CWizardPane_Texture::RadiusToPos(int radius) {
  if (radius <= 0) return 0;
  return static_cast<int>(std::log(double(radius)) / std::log(2.0) + 1e-9) + 1;
}

// Position 3 gives 4. Position 0 gives 0.5, which the cast turns into radius 0, so no special case
// is needed.
int CWizardPane_Texture::PosToRadius(int pos) { return static_cast<int>(std::pow(2.0, pos - 1)); }

std::string CWizardPane_Texture::AAText() const {
  return m_maxRadAA != 0 && m_aaCheck ? StrFormat("%dx", m_maxRadAA) : std::string("none");
}

// Clearing the check drops the radius to 0. Setting it chooses no radius, so AAText still says
// "none" until the slider supplies one.
void CWizardPane_Texture::OnAACheck(bool on) {
  m_aaCheck = on;
  if (!on) m_maxRadAA = 0;
}

void CWizardPane_Texture::OnAAReleased(int pos) {
  m_maxRadAA = PosToRadius(pos);
  if (m_maxRadAA > 0) m_aaCheck = true;
}

// A high-resolution texture depends on interpolation, so switching that off also returns the ratio
// to 1. Switching it on restores neither.
void CWizardPane_Texture::OnInterpClicked(bool on) {
  m_useTX = on;
  if (!on) {
    ResTile().hiRes = false;
    ResTile().ratio = 1;
  }
}

void CWizardPane_Texture::OnHiResClicked(bool on) {
  ResTile().hiRes = on;
  if (!on) ResTile().ratio = 1;
}

bool CWizardPane_Texture::OnNext() {
  UpdateData(true);
  if (!ResTile().CheckSize(
          "The texture size exceeds the limit of %d x %d for non-tiled maps. Please split into tiles or "
          "reduce texture resolution.",
          "The texture size exceeds limit of %d x %d for tiled maps. Please reduce texture resolution."))
    return false;
  // These limits match the bounds of the table rows. The tile size matters only for a mosaic and
  // the ratio only in high resolution, so a value not in use does not hold the user back.
  if (ResTile().mosaic && (ResTile().tileSize < 1 || ResTile().tileSize > 4096)) {
    ShowNotification("Invalid tile size (1...4096)", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  if (ResTile().hiRes && (ResTile().ratio < 1 || ResTile().ratio > 32)) {
    ShowNotification("Invalid res ratio (1...32)", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  // A light map counts if its pane is in this wizard. An existing one counts only when the wizard
  // is not building a new map. Yes switches the overlay off and stays on the pane, as in the other
  // panes' questions.
  if (m_useLM && !WizardHasPane(*this, kPaneLightMap) &&
      (WizardHasPane(*this, kPaneAlgorithms) || !IsMapUsable("LM")) &&
      AskedToSkip("You have chosen to apply the light map to the texture, but no light map exisits.\r\n\r\n"
                  "Do you wish to disable the light map overlay?")) {
    m_useLM = false;
    UpdateData(false);
    return false;
  }
  return true;
}

void CWizardPane_Texture::Commit() {
  if (!NeedProject(kClassName)) return;
  // The ratio counts only in high resolution, the radius only while its
  // check is set.
  ResTile().ratio = ResTile().EffectiveRatio();
  if (!m_aaCheck) m_maxRadAA = 0;
  // The job is added only once the settings are in place, so a failed commit does not queue a
  // texture calculation.
  if (CommitSettings("Settings.TX")) AddSettingsAndJob(*this, kClassName, 7);
}

}  // namespace vorn
