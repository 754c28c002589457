/*
 * Stamps heightfields loaded from files onto the main heightfield wherever a design-map pixel has
 * the overlay special type. The pixel's SpecialParam is an index into the "Overlays" settings,
 * whose entry is copied out and names the file, an optional resize and an optional height scaling.
 * Each overlay is loaded on first use into a temporary list of the project and found there by name
 * for later pixels. That list must exist before the walk over the pixels and is removed when the
 * pass returns, so its maps must not be kept beyond it.
 */
#include "calc/heightfield/HFFileOverlay.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "calc/CalcFrame.h"
#include "calc/heightfield/HFOverlay.h"
#include "calc/heightfield/HFPassFrame.h"
#include "calc/heightfield/HFPassOps.h"
#include "core/FileSelector.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "core/VarList.h"
#include "core/settings/SettingsTree.h"
#include "maps/MapList.h"
#include "maps/MapOps.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {

constexpr const char* kLoaded = "Temp.Overlays";

// One definition of "Overlays", copied out of the settings tree.
struct SOverlayDef {
  // Own copies of the text, so the definition stays usable after the settings callback has ended.
  // The initial values of the other fields serve as defaults for settings that are absent.
  std::string name, file;
  bool resize = false;
  int32_t width = 512, height = 512;
  bool scale = false;
  float minVal = 0.0f, maxVal = 255.0f;
};
// Missing lets the pass go on to the next pixel, Bad makes it fail.
enum class EDef { Missing, Read, Bad };

EDef ReadOverlayDef(int index, SOverlayDef& def) {
  EDef result = EDef::Missing;
  WithSettingsTree([&](CVarList& tree) {
    const CVarList* overlays = tree.FindData<CVarList>("Overlays");
    // With three definitions, indices 0 to 2 go on and index 3 stays Missing.
    if (!overlays || index >= overlays->GetCount()) return;
    const CVar* item = overlays->At(index);
    const CVarList* d = item ? item->As<CVarList>() : nullptr;
    const CFileSelector* fs = d ? d->FindData<CFileSelector>("FileName") : nullptr;
    // One test covers three cases, since null is handed down the chain: no item, an item that is
    // not a list, and a list without a file selector.
    if (!fs) {
      result = EDef::Bad;
      return;
    }
    def.name = item->GetName();
    def.file = fs->FileName;
    std::replace(def.file.begin(), def.file.end(), '\\', '/');
    // Each field is its own fallback: without "Resize.Width" the width stays 512.
    def.resize = d->ValueOr<bool>("Resize.DoResize", def.resize);
    def.width = d->ValueOr<int32_t>("Resize.Width", def.width);
    def.height = d->ValueOr<int32_t>("Resize.Height", def.height);
    def.scale = d->ValueOr<bool>("VertScale.ApplyScaling", def.scale);
    def.minVal = d->ValueOr<float>("VertScale.MinVal", def.minVal);
    def.maxVal = d->ValueOr<float>("VertScale.MaxVal", def.maxVal);
    result = EDef::Read;
  });
  return result;
}

// "Temp.Overlays" in the project's list for one pass: emptied at the start,
// deleted with its maps at the end.
class CLoadedOverlays {
 public:
  // Maps left under this name are dropped first, so a pass starts with none loaded. If the list
  // cannot be made, m_list stays null and IsValid tells the caller.
  explicit CLoadedOverlays(CMapGroup& group) : m_group(group) {
    std::lock_guard lock(group.GetGroupLock());
    if (group.GetGroupVarList()->GetOrCreateDataEx(VarID_varlist, kLoaded, &m_list) && m_list) m_list->DeleteAll();
  }
  ~CLoadedOverlays() {
    std::lock_guard lock(m_group.GetGroupLock());
    m_group.GetGroupVarList()->DeleteItemA(kLoaded);
  }
  bool IsValid() const { return m_list != nullptr; }
  // The overlay of a definition, loaded on first use; null when it cannot
  // be loaded (the loader, the resize or the scaling reported why).
  CMapWrap* Get(const SOverlayDef& def, const std::string& resources) {
    CMapWrap* map = nullptr;
    {
      // The lock covers the lookup and the creation of the entry and is released before the file
      // is loaded and processed.
      std::lock_guard lock(m_group.GetGroupLock());
      const int index = m_list->FindItemA(def.name);
      if (index >= 0) return m_list->At(index)->As<CMapWrap>();
      CVar* var = nullptr;
      if (!m_list->Create(VarID_map, def.name.c_str(), &var) || !var || !(map = var->As<CMapWrap>())) return nullptr;
    }
    // A relative file "a/b" with resources "R" becomes "R/Overlays/a/b"; an absolute one is used
    // unchanged.
    const std::string path =
        IsAbsolutePath(def.file) ? def.file : StrFormat("%s/Overlays/%s", resources.c_str(), def.file.c_str());
    // After a failure here or below, the entry stays in the list and a later Get would return it
    // unfinished. The caller therefore has to stop at the first null, as the pass does.
    if (!m_group.LoadMapFile2(map, path.c_str(), MAPTYPE_HF, nullptr, false, false)) return nullptr;
    // Resizing comes before scaling, so the height range is applied to the pixels that get
    // stamped.
    if (def.resize && !calc_map_Resize(map, nullptr, def.width, def.height, 0)) return nullptr;
    if (def.scale && !calc_HF_ClampMap(map, def.minVal, def.maxVal, false)) return nullptr;
    return map;
  }

 private:
  CMapGroup& m_group;
  // Owned by the project's list; the destructor deletes it there by name.
  CVarList* m_list = nullptr;
};

}  // namespace

bool calc_HF_FileOverlayPass(CMapWrap* hf, CMapWrap* dm) {
  CCalcRun run("calc_HF_FileOverlayPass", CCalcRun::kSepOld);
  WriteLogStr("Applying file overlay pass");
  if (!run.FetchGroup(nullptr)) return false;
  if (!hf) GetMap("HF", &hf);
  if (!dm) GetMap("DM", &dm);
  if (!hf || !dm) return false;
  CSettingsTree* tree = GetSettingsTree();
  std::string resources;
  if (!tree || !tree->GetPathSetting("Vorn.Resources", resources)) {
    ReportError("calc_HF_FileOverlayPass error:\r\n - cannot retrieve resources path from AppVarList");
    return false;
  }
  // Declared before the pass object, so it is destroyed after it, and the maps outlive everything
  // the pass does.
  CLoadedOverlays loaded(*run.Group());
  if (!loaded.IsValid() || !tree->GetList("Overlays", true)) return false;
  if (!hf->IsInitAs(MAPTYPE_HF) || !dm->IsInitAs(MAPTYPE_DM)) return false;
  CFeaturePass pass(run);
  if (!pass.Adopt(hf, dm) || !pass.MakeGrid("cannot create prog map")) return false;
  const int count = pass.CountSpecial(DM_SPECIAL_OVERLAY, PendingCell);
  // No overlay pixels is a success with nothing to do; a negative count is a failure.
  if (count <= 0) return count == 0;
  if (!pass.CheckScale() || !pass.TakeMaps()) return false;
  run.OpenProgressGrid("Applying file overlays", 1, false, false);
  // Once the pass failed, or saw the abort flag before a pixel, it stamps
  // nothing more and stops after that pixel.
  for (int y = 0; y < pass.Height(); ++y)
    for (int x = 0; x < pass.Width(); ++x) {
      // Read once per pixel, so the switch and the exit test below act on the same answer.
      const bool aborted = run.AbortFlag();
      bool failed = false;
      const DMpxl& px = pass.At(x, y);
      if (px.SpecialType == DM_SPECIAL_OVERLAY) {
        pass.SetCell(x, y, 70);
        SOverlayDef def;
        // An abort is treated like a missing definition, which skips loading and stamping.
        switch (aborted ? EDef::Missing : ReadOverlayDef(px.SpecialParam, def)) {
          case EDef::Missing: break;  // no definition at that index: passed over
          case EDef::Bad: failed = true; break;
          case EDef::Read: {
            CMapWrap* overlay = loaded.Get(def, resources);
            int hx = 0, hy = 0;
            if (overlay) FeatureCentre(x, y, pass.Scale(), hx, hy);
            // The last argument is false because the list keeps the map for later pixels with the
            // same definition.
            failed = !overlay || !calc_HF_ApplyOverlay(hf, overlay, hx, hy, 1.0f, false);
            break;
          }
        }
        pass.SetCell(x, y, 240);
      }
      if (aborted || failed) return false;
    }
  return true;
}

}  // namespace vorn
