/*
 * Provides two wizard pages: one sorts materials into alpha layers, the other sets how the alpha
 * maps are written and queues their calculation. The layer page works on three lists in the
 * project's group: land types, materials, and layers holding material names. ShowPane starts a
 * survey job if the lists are missing, and Poll waits for its outcome. After that, Rows, ComboFor
 * and Redraw read the lists, while EndCombo edits them through MoveMaterial, which keeps the three
 * in step. The output page takes its layer count from the same list, and its Commit adds the job
 * call to the wizard's program and stores the options as project settings.
 */
#include "wizard/WizardPane_Alpha.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "calc/derived/AlphaMaps.h"
#include "calc/derived/AttributeCodes.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "extensions/quill/QuillEngine.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"
#include "wizard/WizardDlg.h"
#include "wizard/WizardPaneUtil.h"
#include "wizard/WizardResTile.h"

namespace vorn {

namespace {

// Folds a null item and an item of another type into one null result, so callers need a single
// test.
CVarList* EntryAt(const CVarList& list, int i) {
  CVar* var = list.At(i);
  return var && var->IsType(VarID_varlist) ? var->As<CVarList>() : nullptr;
}

}  // namespace

// ---- Layer pane ----

CWizardPane_TX_Alpha::CWizardPane_TX_Alpha() : CWizardPaneStd(kPaneAlpha1) {
  m_title = "Combine alpha layers";
  m_settingsKey = "TX_Alpha";
  m_helpLink = "https://vorn.example.org/help/wizard/alpha-maps.html";
  m_paneCx = 355;
  m_paneCy = 175;
}

// The pointers lead into the group's own lists: callers must not delete them, and a change made
// through them changes the project. True means that every list asked for was found.
bool CWizardPane_TX_Alpha::GetLists(CVarList** types, CVarList** mtls, CVarList** alphas, CMapWrap** mini) const {
  CMapGroup* group = GetMapGroup();
  if (!group) return false;
  std::lock_guard<std::recursive_mutex> lock(group->GetGroupLock());
  CVarList* list = group->GetGroupVarList();
  *types = list->FindData<CVarList>("Alpha.TypeList");
  *mtls = list->FindData<CVarList>("Alpha.MtlList");
  *alphas = list->FindData<CVarList>("Alpha.AlphaList");
  // With mini null the small map is neither looked up nor required.
  if (mini) *mini = list->FindData<CMapWrap>("Alpha.MiniAM");
  return *types && *mtls && *alphas && (!mini || *mini);
}

bool CWizardPane_TX_Alpha::HasAllLists(bool withMini) const {
  CVarList *t = nullptr, *m = nullptr, *a = nullptr;
  CMapWrap* mini = nullptr;
  return GetLists(&t, &m, &a, withMini ? &mini : nullptr);
}

void CWizardPane_TX_Alpha::ShowPane(CWizardDlg* wizard) {
  if (IsShown()) return;
  m_wizard = wizard;
  CMapGroup* group = GetMapGroup();
  // A failed survey is tried again when the pane comes back; a running
  // one is waited for still.
  if (m_state == EState::Failed) m_state = EState::Idle;
  if (group && m_state == EState::Idle) {
    // Existing lists are reused, which also keeps layers the user has already rearranged; a new
    // survey runs only when one is missing.
    if (HasAllLists(false)) {
      m_state = EState::Ready;
    } else {
      // The serial is read before the job starts. Read afterwards, it could already belong to a
      // job that finished quickly, and Poll would then wait for a change that never comes.
      m_startSerial = group->GetLastJobOutcome().serial;
      if (group->RunThreadCalc(kJobAlphaLayerList)) {
        m_state = EState::Waiting;
      } else {
        ReportError("CWizardPane_TX_Alpha::ShowPane error:\r\n - cannot start the material survey");
        m_state = EState::Failed;
      }
    }
  } else if (!group) {
    m_state = EState::Failed;
  }
  ShowPaneDlg(wizard);
  EnableNext(m_state == EState::Ready);
}

// True means that there is nothing left to wait for, and that includes a failed survey; callers
// learn no more than that from the result.
bool CWizardPane_TX_Alpha::Poll() {
  if (m_state != EState::Waiting) return m_state != EState::Idle;
  CMapGroup* group = GetMapGroup();
  if (!group) return false;
  const CMapGroup::SJobOutcome outcome = group->GetLastJobOutcome();
  if (outcome.serial == m_startSerial) return false;  // still running
  // The serial also moves when a different job ends, so the job's id is checked as well; another
  // job's outcome counts as a failure.
  const bool survey = outcome.calcId == kJobAlphaLayerList;
  if (survey && outcome.ok && HasAllLists(true)) {
    m_state = EState::Ready;
  } else {
    // A survey that failed has told the user why (an attributes map to
    // re-make, a land type without material): one message is enough.
    if (!survey || outcome.ok)
      ReportError("CWizardPane_TX_Alpha::Poll error:\r\n - the material survey of the attributes map failed");
    m_state = EState::Failed;
  }
  EnableNext(m_state == EState::Ready);
  UpdateData(false);
  return true;
}

// Coverage is a fraction, and small shares get more decimals: 0.25 gives "25%", 0.034 gives "3.4%"
// and 0.005 gives "0.50%". The step is chosen before rounding, so 0.0997 shows as "10.0%".
std::string CWizardPane_TX_Alpha::CoverageText(float coverage) {
  const float pct = coverage * 100.f;
  if (pct >= 10.f) return StrFormat("%.0f%%", pct);
  if (pct >= 1.f) return StrFormat("%.1f%%", pct);
  return StrFormat("%.2f%%", pct);
}

// Finds the smallest whole divisor that brings both sides down to maxSide. For 500 x 300 and a
// maxSide of 200, 500 / 2 = 250 is still too wide and 500 / 3 = 166 fits, so the result is 3.
// maxSide must not be negative, or the loop has no proper end.
int CWizardPane_TX_Alpha::ReductionFactor(int width, int height, int maxSide) {
  int a = 1;
  while (width / a > maxSide || height / a > maxSide) ++a;
  return a;
}

// Builds the rows layer by layer, in the order of the alpha list. Redraw and ComboFor use a row
// number as an index into the material list, so both lists must run in the same order;
// MoveMaterial restores that after each move. On failure, rows keeps what was gathered so far.
bool CWizardPane_TX_Alpha::PrepareTexList(const CVarList& alphas, const CVarList& mtls, std::vector<SAlphaRow>& rows) {
  rows.clear();
  auto fail = [](const char* reason) {
    ReportError(StrFormat("CWizardPaneDlg_TX_Alpha::PrepareTexList error:\r\n - %s", reason));
    return false;
  };
  for (int j = 0; j < alphas.GetCount(); ++j) {
    const CVarList* layer = EntryAt(alphas, j);
    if (!layer) return fail("cannot get AlphaEntry");
    for (int k = 0; k < layer->GetCount(); ++k) {
      const CVar* item = layer->At(k);
      if (!item) return fail("cannot get member of AlphaEntry");
      // A layer's items carry only a material's name; coverage and layer number are read from the
      // material's own entry.
      const int index = mtls.FindItemA(item->GetName());
      if (index < 0) return fail("cannot get MtlEntry var for AlphaEntry");
      const CVarList* mtl = EntryAt(mtls, index);
      if (!mtl) return fail("cannot get TexEntry data");
      float coverage = 0.f;
      int32_t alphaId = 0;
      if (!mtl->GetValueA("Coverage", coverage)) return fail("cannot get Coverage data");
      if (!mtl->GetValueA("AlphaID", alphaId)) return fail("cannot get AlphaID data");
      // AlphaID counts from 0 and the display from 1, so layer 0 shows as "1".
      rows.push_back({item->GetName(), CoverageText(coverage), StrFormat("%d", alphaId + 1)});
    }
  }
  return true;
}

// An item's position is the layer's zero-based number. With 2 layers and 3 materials the items are
// "1", "2" and "new/end"; the last has position 2, equal to the layer count, which MoveMaterial
// takes as a request for a new layer. Once there are as many layers as materials, no such item is
// offered.
std::vector<std::string> CWizardPane_TX_Alpha::ComboItems(int layers, int materials) {
  std::vector<std::string> items;
  for (int i = 1; i <= layers; ++i) items.push_back(StrFormat("%d", i));
  if (layers < materials) items.push_back("new/end");
  return items;
}

// Moves one material to another layer, then renumbers and reorders so that the three lists agree
// again. Returns the material's new row, or -1 if the move is refused or fails. For layers {A} and
// {B, C}, moving A to layer 1 empties layer 0, which is deleted; the remaining layer is {B, C, A},
// all three get AlphaID 0, the material rows become B, C, A, and the result is 2.
int CWizardPane_TX_Alpha::MoveMaterial(CVarList& types, CVarList& mtls, CVarList& alphas, int row, int layer) {
  auto fail = [](const char* reason) {
    ReportError(StrFormat("CWizardPaneDlg_TX_Alpha::OnEndAlphaCombo error:\r\n - %s", reason));
    return -1;
  };
  if (row < 0 || row >= mtls.GetCount() || layer < 0) return -1;
  CVar* mtlVar = mtls.At(row);
  if (!mtlVar) return fail("cannot get TexEntry var");
  // The name is copied because the row number goes stale during the sort; the name finds the
  // material again at the end.
  const std::string name = mtlVar->GetName();
  CVarList* mtl = mtlVar->As<CVarList>();
  if (!mtl) return fail("cannot get TexEntry data");
  int32_t oldLayer = 0;
  if (!mtl->GetValueA("AlphaID", oldLayer)) return fail("cannot get AlphaID from TexEntry");
  CVarList* oldAlpha = oldLayer >= 0 ? EntryAt(alphas, oldLayer) : nullptr;
  if (!oldAlpha) return fail("cannot get OldAlpha");
  // Nothing to move: the row stays valid and no list is touched.
  if (layer == oldLayer) return row;
  // A layer equal to the count asks for a new one at the end; anything beyond would leave a gap
  // and is refused.
  if (layer > alphas.GetCount()) return -1;
  CVarList* newAlpha = nullptr;
  if (layer == alphas.GetCount()) {
    if (!alphas.CreateData(VarID_varlist, "", &newAlpha) || !newAlpha) return fail("cannot create new AlphaList");
  } else if (!(newAlpha = EntryAt(alphas, layer))) {
    return fail("cannot get NewAlpha");
  }
  const int at = oldAlpha->FindItemA(name);
  if (at >= 0) oldAlpha->DeleteItemI(at);
  // The item has no value; its name alone marks the material as a member of the layer.
  newAlpha->CreateUnchecked(VarID_void, name);
  // Deleting an emptied layer shifts the later ones down by one, so the AlphaIDs stored in the
  // materials are out of date until the loop below has run.
  if (oldAlpha->GetCount() == 0) alphas.DeleteItemI(oldLayer);

  // n is the row that the next material belongs in. Walking the layers in order, the loop writes
  // each member's layer number and brings its entry to row n, which leaves the materials in layer
  // order.
  int n = 0;
  for (int j = 0; j < alphas.GetCount(); ++j) {
    const CVarList* entry = EntryAt(alphas, j);
    if (!entry) return fail("cannot get AlphaEntry in final sort");
    for (int k = 0; k < entry->GetCount(); ++k) {
      const CVar* item = entry->At(k);
      if (!item) return fail("cannot get member of AlphaEntry in final sort");
      const int index = mtls.FindItemA(item->GetName());
      CVarList* m = index >= 0 ? EntryAt(mtls, index) : nullptr;
      if (!m) return fail("cannot get TexEntry in final sort");
      if (!m->SetValueA<int32_t>("AlphaID", j))
        return fail("can neither get nor create AlphaID in TexEntry in final sort");
      if (index != n) mtls.Sort(index, n);
      ++n;
    }
  }
  // The sort has changed the materials' positions, so each land type's MtlIndex is looked up again
  // by its MtlName. DrawBuffer_Alpha compares MtlIndex with the selected row and would highlight
  // the wrong land if this were left out.
  for (int i = 0; i < types.GetCount(); ++i) {
    CVarList* type = EntryAt(types, i);
    if (!type) return fail("cannot get TypeEntry in MtlID update");
    std::string mtlName;
    if (!type->GetValueA("MtlName", mtlName)) return fail("cannot get MtlName from TypeEntry for update");
    const int index = mtls.FindItemA(mtlName);
    if (index < 0) return fail("cannot get Material index from TexList for MtlIndex update");
    if (!type->SetValueA<int32_t>("MtlIndex", index)) return fail("cannot set MtlIndex from TypeEntry for update");
  }
  return mtls.FindItemA(name);
}

// Paints the small attributes map in dimmed grey, land of the selected material in red, and land
// of other materials on the same layer in the layer's colour. colourOf may be null; the base is
// then black.
bool CWizardPane_TX_Alpha::DrawBuffer_Alpha(const CVarList& types, const CVarList& mtls, CMapWrap* mini, int row,
                                            SPreviewBuffer& buffer, bool (*colourOf)(uint16_t, uint32_t*)) {
  buffer.Free();
  auto fail = [](const char* reason) {
    ReportError(StrFormat("CWizardPaneDlg_TX_Alpha::DrawBuffer_Alpha error:\r\n - %s", reason));
    return false;
  };
  if (!mini || !mini->IsInit()) return fail("cannot get MiniAM");
  const int w = mini->GetWidth(), h = mini->GetHeight();
  const int a = ReductionFactor(w, h);
  // A long, thin map can shrink to zero on its short side, which would leave no buffer to draw in.
  if (w / a < 1 || h / a < 1) return fail("cannot initialise buffer");
  buffer.Init(w / a, h / a);
  const CVarList* selected = EntryAt(mtls, row);
  if (!selected) return fail("cannot getpMtlEntry");
  int32_t layer = 0;
  if (!selected->GetValueA("AlphaID", layer)) return fail("cannot get AlphaID from MtlEntry");
  // The three colours repeat: layer 4 gives 4 % 3 = 1, the green. The added 3 keeps the index
  // inside the array for a negative AlphaID too, as -1 gives 2.
  static const ColourRGB kLayerColours[3] = {{180, 0, 0}, {0, 180, 0}, {0, 0, 180}};
  // Each code's colour is asked once, so an unknown code reports once.
  std::unordered_map<uint16_t, std::optional<uint32_t>> colours;
  auto colourOfCode = [&](uint16_t code) -> std::optional<uint32_t> {
    // A new entry starts out empty and stays so if colourOf fails; later pixels with that code
    // find the entry and do not ask again.
    auto [it, fresh] = colours.try_emplace(code);
    uint32_t rgb = 0;
    if (fresh && colourOf && colourOf(code, &rgb)) it->second = rgb;
    return it->second;
  };
  for (int y = 0; y < h; y += a) {
    for (int x = 0; x < w; x += a) {
      // The loop can reach one step past the buffer: at width 500 and a = 3 the buffer is 166
      // wide, but x = 498 gives column 166.
      if (x / a >= buffer.width || y / a >= buffer.height) continue;
      ColourRGB c{0, 0, 0};
      uint16_t code = 0;
      if (mini->GetPixel(x, y, &code)) {
        if (const std::optional<uint32_t> colour = colourOfCode(code)) {
          const uint32_t rgb = *colour;
          // The sum treats the three channels alike, so their order in rgb does not matter.
          // Channels of 200, 100 and 75 average 125, and 0.7 of that is cut to 87.
          const int sum = int(rgb & 0xFF) + int(rgb >> 8 & 0xFF) + int(rgb >> 16 & 0xFF);
          const uint8_t grey = static_cast<uint8_t>(0.7 * (sum / 3));
          c = {grey, grey, grey};
        }
        // Land types are stored under their key written as a decimal number. A code with no entry,
        // or an entry without MtlIndex, keeps its grey.
        const CVarList* type = types.FindData<CVarList>(StrFormat("%d", int(Alpha_TypeKey(code))));
        int32_t mtlIndex = -1;
        if (type && type->GetValueA("MtlIndex", mtlIndex)) {
          int32_t otherLayer = -1;
          const CVarList* other = EntryAt(mtls, mtlIndex);
          // The selected material is tested first because it shares its own layer and would
          // otherwise get the layer's colour.
          if (mtlIndex == row)
            c = {255, 0, 0};
          else if (other && other->GetValueA("AlphaID", otherLayer) && otherLayer == layer)
            c = kLayerColours[((layer % 3) + 3) % 3];
        }
      }
      buffer.At(x / a, y / a) = c;
    }
  }
  return true;
}

// Loads the material's image from its file on each call and keeps every a-th pixel in both
// directions. The image is local, so only the reduced copy in buffer remains.
bool CWizardPane_TX_Alpha::DrawBuffer_TX(const CVarList& mtls, int row, SPreviewBuffer& buffer) {
  buffer.Free();
  auto fail = [](const char* reason) {
    ReportError(StrFormat("CWizardPaneDlg_TX_Alpha::DrawBuffer_TX error:\r\n - %s", reason));
    return false;
  };
  const CVarList* mtl = EntryAt(mtls, row);
  if (!mtl) return fail("cannot get TexEntry");
  std::string file;
  if (!mtl->GetValueA("TexFile", file)) return fail("cannot get FileName from TexEntry");
  CMapGroup* group = GetMapGroup();
  CMapWrap image;
  if (!group || file.empty() || !group->LoadMapFile2(&image, file.c_str(), MAPTYPE_RGB, nullptr, false, false) ||
      !image.IsInit())
    return fail("cannot load image file");
  const int a = ReductionFactor(image.GetWidth(), image.GetHeight());
  if (image.GetWidth() / a < 1 || image.GetHeight() / a < 1) return fail("cannot initialise buffer");
  buffer.Init(image.GetWidth() / a, image.GetHeight() / a);
  for (int y = 0; y < buffer.height; ++y)
    for (int x = 0; x < buffer.width; ++x) {
      ColourRGB c{0, 0, 0};
      if (image.GetPixel(x * a, y * a, &c)) buffer.At(x, y) = c;
    }
  return true;
}

// Empty until the survey is ready, so the page can ask at any time.
std::vector<SAlphaRow> CWizardPane_TX_Alpha::Rows() const {
  std::vector<SAlphaRow> rows;
  CVarList *t = nullptr, *m = nullptr, *a = nullptr;
  if (m_state == EState::Ready && GetLists(&t, &m, &a, nullptr)) PrepareTexList(*a, *m, rows);
  return rows;
}

// layer comes back as the zero-based AlphaID, which is also the position of the matching entry in
// items.
bool CWizardPane_TX_Alpha::ComboFor(int row, std::vector<std::string>& items, int& layer) const {
  CVarList *t = nullptr, *m = nullptr, *a = nullptr;
  if (!GetLists(&t, &m, &a, nullptr)) return false;
  const CVarList* mtl = EntryAt(*m, row);
  if (!mtl) {
    ReportError("CWizardPaneDlg_TX_Alpha::BeginAlphaCombo error:\r\n - invalid iItem");
    return false;
  }
  int32_t id = 0;
  if (!mtl->GetValueA("AlphaID", id)) {
    ReportError("CWizardPaneDlg_TX_Alpha::BeginAlphaCombo error:\r\n - cannot retrieve AlphaID");
    return false;
  }
  items = ComboItems(a->GetCount(), m->GetCount());
  layer = id;
  return true;
}

// choice is a position in ComboItems and serves directly as the layer number; a negative one means
// no selection. The material may end up in another row, so the caller should continue with the
// returned one.
int CWizardPane_TX_Alpha::EndCombo(int row, int choice) {
  CVarList *t = nullptr, *m = nullptr, *a = nullptr;
  if (choice < 0 || !GetLists(&t, &m, &a, nullptr)) return -1;
  return MoveMaterial(*t, *m, *a, row, choice);
}

bool CWizardPane_TX_Alpha::Redraw(int row, int tab, SPreviewBuffer& buffer) const {
  // Freed before the checks, so a false result never leaves the previous picture behind.
  buffer.Free();
  if (row < 0 || m_inTransition) return false;
  CVarList *t = nullptr, *m = nullptr, *a = nullptr;
  CMapWrap* mini = nullptr;
  // The small map is needed only for the layer view, so the texture view on tab 0 still works
  // without it.
  if (!GetLists(&t, &m, &a, tab == 1 ? &mini : nullptr)) return false;
  if (tab == 0) return DrawBuffer_TX(*m, row, buffer);
  return DrawBuffer_Alpha(*t, *m, mini, row, buffer, &calc_AM_GetPixelColour);
}

// ---- Output pane ----

CWizardPane_TX_Alpha2::CWizardPane_TX_Alpha2() : CWizardPaneFields(kPaneAlpha2) {
  m_title = "Alpha map options";
  m_presetKey = "Alpha";
  m_settingsKey = "TX_Alpha2";
  m_helpLink = "https://vorn.example.org/help/wizard/alpha-output.html";
  m_hasPresets = true;
  m_paneCx = 240;
  m_paneCy = 160;
  // The order matters, as later steps can replace earlier values: field defaults first, then the
  // heightfield's tile size, then the preset, then the project's own settings.
  SetFieldDefaults(Fields(), *this);
  // A mosaic heightfield's tile size comes before the preset.
  CMapWrap* hf = nullptr;
  if (GetMap("HF", &hf) && hf && hf->IsInit()) {
    if (hf->GetMosaicFlag()) m_tileSize = hf->GetMosaicTileSize();
    m_srcWidth = hf->GetWidth();
    m_srcHeight = hf->GetHeight();
  }
  LoadPreset("Default");
  ReadProjectFields();
  // Derived once the ratio is final, replacing any HiResFlag from the preset: a ratio of 4 turns
  // it on, 1 turns it off.
  m_hiRes = m_ratio > 1;
  m_fileExt = "bmp";
}

FieldTable<CWizardPane_TX_Alpha2> CWizardPane_TX_Alpha2::Fields() {
  using P = CWizardPane_TX_Alpha2;
  // The commit writes the project's "Alpha." settings itself: the tile
  // size only for a mosaic, the ratio only in high resolution.
  static const SField<P> kRows[] = {
      {.member = &P::m_tileSize, .def = int32_t(512), .lo = 64.f, .hi = 8192.f, .presetKey = "TileSize",
       .settingsKey = "Alpha.TileSize"},
      {.member = &P::m_mosaic, .def = false, .presetKey = "MosaicFlag", .settingsKey = "Alpha.MosaicFlag"},
      {.member = &P::m_fileExt, .def = "bmp", .presetKey = "FileExt"},
      {.member = &P::m_perImage, .def = int32_t(1), .presetKey = "nAlphaPerImage",
       .settingsKey = "Alpha.nAlphasPerImage"},
      {.member = &P::m_ratio, .def = int32_t(1), .lo = 1.f, .hi = 32.f, .presetKey = "HiResRatio",
       .settingsKey = "Alpha.HiResRatio"},
      {.member = &P::m_hiRes, .def = false, .presetKey = "HiResFlag"},
      {.member = &P::m_export, .def = false, .presetKey = "ExportFlag"},
      {.member = &P::m_maxRadiusAA, .def = int32_t(2), .presetKey = "MaxRadiusAA", .settingsKey = "Alpha.MaxRadiusAA"},
  };
  // FileExt, HiResFlag and ExportFlag have a preset key but no settings key in these rows.
  return kRows;
}

void CWizardPane_TX_Alpha2::ShowPane(CWizardDlg* wizard) {
  if (IsShown()) return;
  // The layer page can add or remove layers, so the count is read again on each showing, before
  // the dialog opens.
  if (CMapGroup* group = GetMapGroup()) {
    std::lock_guard<std::recursive_mutex> lock(group->GetGroupLock());
    if (const CVarList* alphas = group->GetGroupVarList()->FindData<CVarList>("Alpha.AlphaList"))
      m_layerCount = alphas->GetCount();
  }
  ShowPaneDlg(wizard);
}

// Collects the extensions of the byte map formats and may also change m_fileExt: if it is not
// among them, the first one takes its place. An empty list leaves m_fileExt alone.
std::vector<std::string> CWizardPane_TX_Alpha2::FormatItems() {
  std::vector<std::string> items;
  CSettingsTree* tree = GetSettingsTree();
  if (tree) {
    // Held while the list is walked; the extensions are copied into items, so the result does not
    // depend on the tree afterwards.
    CSettingsTree::CLock lock(*tree);
    CVarList* list = nullptr;
    if (GetFormatList("", MAPTYPE_BYTE, &list) && list)
      for (CVar* var : *list)
        if (const CFileConfig* f = var && var->IsType(VarID_FileConfig) ? var->As<CFileConfig>() : nullptr)
          items.push_back(f->FileExt);
  }
  // Compares without regard to case, so "BMP" in the list matches "bmp" here.
  auto same = [this](const std::string& ext) {
    if (ext.size() != m_fileExt.size()) return false;
    for (size_t i = 0; i < ext.size(); ++i)
      if (std::tolower((unsigned char)ext[i]) != std::tolower((unsigned char)m_fileExt[i])) return false;
    return true;
  };
  if (!items.empty() && std::none_of(items.begin(), items.end(), same)) m_fileExt = items.front();
  return items;
}

// Rounds up so that a partly filled image counts: 5 layers at 4 per image give (5 + 3) / 4 = 2. A
// per-image count of zero or less gives 0 instead of a division by zero.
int CWizardPane_TX_Alpha2::ImageCount() const {
  return m_perImage > 0 ? (m_layerCount + m_perImage - 1) / m_perImage : 0;
}

std::string CWizardPane_TX_Alpha2::MosaicText() const {
  const int r = m_ratio == 0 ? 1 : m_ratio;
  if (m_srcWidth <= 0 || m_srcHeight <= 0 || !m_mosaic) return {};
  if (m_tileSize <= 0) return "Invalid tile size!";
  // Widened before multiplying so that a large map times its ratio cannot overflow an int. A 1000
  // x 500 source at ratio 2 with 512 tiles gives 2000 x 1000 pixels and, rounded up, "4 x 2
  // mosaic".
  const long long w = 1LL * m_srcWidth * r, h = 1LL * m_srcHeight * r;
  return StrFormat("%lld x %lld mosaic", (w + m_tileSize - 1) / m_tileSize, (h + m_tileSize - 1) / m_tileSize);
}

std::string CWizardPane_TX_Alpha2::SizeText() const {
  const int r = m_ratio == 0 ? 1 : m_ratio;
  // At ratio 1 the output has the source's size, so there is nothing to show.
  if (r < 2) return {};
  return StrFormat("%lld x %lld pixels", 1LL * m_srcWidth * r, 1LL * m_srcHeight * r);
}

std::string CWizardPane_TX_Alpha2::AAText() const {
  return m_maxRadiusAA == 0 ? std::string("off") : StrFormat("%dx", m_maxRadiusAA);
}

void CWizardPane_TX_Alpha2::OnHiResClicked(bool on) {
  m_hiRes = on;
  // Switching off also drops the ratio, so MosaicText and SizeText, which look only at m_ratio,
  // agree with the switch.
  if (!on) m_ratio = 1;
}

// A ratio below 1 is raised to 1 before stepping; the clamp keeps to the same 1 to 32 that OnNext
// accepts.
void CWizardPane_TX_Alpha2::StepRatio(int delta) { m_ratio = std::clamp(StepPow2(std::max(m_ratio, 1), delta), 1, 32); }
void CWizardPane_TX_Alpha2::StepTile(int delta) { m_tileSize = std::clamp(StepPow2(m_tileSize, delta), 64, 8192); }

bool CWizardPane_TX_Alpha2::Browse() {
  // Takes over what is in the dialog first, so the file chooser starts from the current name.
  // Cancelling leaves m_fileName unchanged.
  UpdateData(true);
  std::string chosen;
  if (!CHostUiCall().Dialogs().ChooseFile(false, "", m_fileName, "XML file (*.xml)|*.xml|", "xml", chosen) ||
      chosen.empty())
    return false;
  m_fileName = chosen;
  return true;
}

// Returning false refuses the step to the next page; each refusal tells the user why.
bool CWizardPane_TX_Alpha2::OnNext() {
  UpdateData(true);
  if (m_export && m_fileName.empty()) {
    ShowNotification("Please enter a filename.", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  // The ratio counts only in high resolution, just as Commit stores it.
  const int r = m_hiRes ? m_ratio : 1;
  if (r < 1) {
    ShowNotification("The minimum res ratio is 1", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  if (r > 32) {
    ShowNotification("The maximum res ratio is 32", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  // The limit is on the total number of pixels, not on each side: 4096 x 1024 is exactly 2048 *
  // 2048 and passes, while 2048 x 2048 at ratio 2 is refused.
  if (!m_mosaic && (1LL * r * m_srcWidth) * (1LL * r * m_srcHeight) > 1LL * 2048 * 2048) {
    ShowNotification(StrFormat("Maps larger than %d x %d pixels in size must be saved as mosaics.", 2048, 2048),
                     MB_OK | MB_ICONINFORMATION);
    return false;
  }
  return true;
}

// Adds the call to the wizard's program first and stores the settings after it, so a failure while
// building the call leaves the project's settings untouched.
void CWizardPane_TX_Alpha2::Commit() {
  CQuillBlock* main = nullptr;
  if (!GetMainBlock(&main)) return;
  CQuillFunc* run = nullptr;
  if (!main->AddFuncCall("Project.proj_RunThreadCalc", &run) || !run) {
    ReportError("CWizardPane_TX_Alpha2::Commit error:\r\n - cannot create Func");
    return;
  }
  // The first argument tells proj_RunThreadCalc which job to run.
  CVar* arg = run->GetArgs().At(0);
  const int32_t job = kJobAlphaMaps;
  if (!arg || !arg->SetValue2(VarID_int, &job)) {
    ReportError("CWizardPane_TX_Alpha2::Commit error:\r\n - cannot get function arg list");
    return;
  }
  CMapGroup* group = GetMapGroup();
  if (!group) return;
  {
    // These two values go straight into the group's list, so the lock is taken here; it is
    // released before the SetSetting calls.
    std::lock_guard<std::recursive_mutex> lock(group->GetGroupLock());
    CVarList* vars = group->GetGroupVarList();
    vars->SetValueA<std::string>("Alpha.FileName", m_fileName);
    vars->SetValueA<bool>("Alpha.ExportFlag", m_export);
  }
  group->SetSetting("Alpha.MosaicFlag", m_mosaic);
  if (m_mosaic) group->SetSetting<int32_t>("Alpha.TileSize", m_tileSize);
  group->SetSetting("Alpha.FileExt", m_fileExt);
  group->SetSetting<int32_t>("Alpha.nAlphasPerImage", m_perImage);
  // An explicit 1 is written when high resolution is off, so that a larger ratio from an earlier
  // run does not stay in force.
  group->SetSetting<int32_t>("Alpha.HiResRatio", m_hiRes ? m_ratio : 1);
  group->SetSetting<int32_t>("Alpha.MaxRadiusAA", m_maxRadiusAA);
}

}  // namespace vorn
