// The heightfield imports: a new project around a heightfield read from a
// map or mosaic file, or from a grey-scale image.
#include <string>

#include "calc/CalcFrame.h"
#include "calc/heightfield/HFRange.h"
#include "calc/steps/GenSteps.h"
#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {

// A fresh empty project; false when a job is running (reported).
bool ResetProject(CMapGroup& group, const char* func, CMapWrap** hf) {
  // The busy test comes before anything is freed, so a refused import leaves the current project
  // as it was.
  if (group.IsBusy()) {
    ReportErrorF("%s error:\r\n - group is busy", func);
    return false;
  }
  if (group.IsProjectInit()) group.FreeGroup(false);
  // The order matters: the "HF" lookup needs the project that InitGroup has just set up. The
  // returned pointer is tested as well as the result, so callers may use *hf unchecked after true.
  if (!group.InitGroup() || !GetMap("HF", hf) || !*hf) {
    ReportErrorF("%s error:\r\n - cannot retrieve heightfield", func);
    return false;
  }
  return true;
}

// The project takes the imported map's scale and size.
void AdoptHeightfield(CMapGroup& group, CMapWrap* hf) {
  hf->SetMapFlag(MAPFLAG_IsSaved, false);
  // Scale and size are read from the map itself, so a caller must load it, and set any scale of
  // its own, before coming here.
  const float scale = hf->GetHorizScale();
  group.SetCurHorizScaleHF(scale);
  group.SetSetting("HF.HorizScale", scale);
  group.SetSetting("HF.nx", int32_t(hf->GetWidth()));
  group.SetSetting("HF.ny", int32_t(hf->GetHeight()));
}

void ShowHF() {
  CHostUiCall ui;
  if (ui.View().HasView()) ui.View().ShowMap("HF", false, false);
}

// "Local.File.Import.Image.SpanGreyscaleRange", created as true.
bool SpanGreyscaleRange() {
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return true;
  // Held until the return, so the read and the write of the default below happen under one lock.
  CSettingsTree::CLock lock(*tree);
  bool span = true;
  CVarList& appSettings = tree->AppVarList;
  // A missing setting is written back as true, so later reads find it; span is set again so that
  // the result does not rest on what the failed read left there.
  if (!appSettings.GetValueA("Local.File.Import.Image.SpanGreyscaleRange", span)) {
    span = true;
    appSettings.SetValueA("Local.File.Import.Image.SpanGreyscaleRange", span);
  }
  return span;
}

// Loads a mosaic master file into hf as the project heightfield; false
// reported.
bool ImportMosaic(CMapGroup& group, CMapWrap* hf, const std::string& path) {
  CCalcRun run("CMapGroup::HF_ImportFromFile");
  if (!hf->LoadMosaic(path.c_str())) return run.Fail("call to LoadMosaic failed");
  if (hf->GetMapType() != MAPTYPE_HF) return run.Fail("mosaic is not a heightfield");
  CVar* formatVar = hf->GetFormat();
  if (!formatVar) return run.Fail("cannot get mosaic format");
  CFileConfig* format = formatVar->As<CFileConfig>();
  if (!format) return run.Fail("cannot get mosaic format data");
  // Tiles of a foreign format are written in the default heightfield
  // format from now on; their altitudes take the mosaic's unified scale.
  if (!format->HasFlag(FFF_NATIVE)) {
    float gMin = 0.0f, gMax = 0.0f;
    // Read before SetFormat and InvalidateMinMax touch the map, since these two values are the
    // target range of the clamp below.
    const bool unified = hf->GetGlobalMinMax(gMin, gMax);
    CVar* def = GetDefaultFormat("HF", MAPTYPE_HF);
    if (!def) return run.Fail("cannot get default mosaic format");
    // format now points at the default's config, so the extension check and SetActiveFormatFor at
    // the end act on the new format, not the mosaic's own.
    format = def->As<CFileConfig>();
    if (!format) return run.Fail("cannot get mosaic format data (#2)");
    if (!hf->SetFormat(def)) return run.Fail("cannot get default mosaic format");
    if (unified) {
      WriteLogStr(StrFormat("CMapGroup::HF_ImportFromFile notification:\r\n - applying mosaic scaling of %fm...%fm",
                            double(gMin), double(gMax))
                      .c_str());
      // The range is measured again from the tiles, not taken from the scale.
      hf->InvalidateMinMax();
      // The mosaic is saved only if the clamp succeeded. Without a unified range neither runs, and
      // only the format changes.
      if (!calc_HF_ClampMap(hf, gMin, gMax, true) || !hf->SaveMosaic(false))
        return run.Fail("cannot apply mosaic map scaling");
    }
  }
  if (format->FileExt.empty()) return run.Fail("invalid mosaic format config object");
  SetActiveFormatFor("HF", MAPTYPE_HF, format->FileExt.c_str());
  return true;
}

}  // namespace

bool HF_ImportFromFile(CMapGroup& group, const char* path) {
  // A std::string must not be built from a null pointer, so a null path becomes an empty name.
  const std::string file = path ? path : "";
  WriteLogStr(StrFormat("Importing heightfield from '%s'", file.c_str()).c_str());
  CMapWrap* hf = nullptr;
  // The old project is freed here, before the file is opened, so a failed load cannot bring it
  // back.
  if (!ResetProject(group, "CMapGroup::HF_ImportFromFile", &hf)) return false;
  bool ok = false;
  // The name's extension alone, in either case, picks the mosaic route; all other names go to
  // LoadMapFile2.
  if (EqualNoCase(GetExt(file), "mmf")) {
    ok = ImportMosaic(group, hf, file);
  } else {
    ok = group.LoadMapFile2(hf, file.c_str(), MAPTYPE_HF, nullptr, true, true);
    if (!ok) ReportError("CMapGroup::HF_ImportFromFile error:\r\n - call to LoadMapFile failed");
  }
  // A failed import leaves no project.
  if (!ok) {
    group.FreeGroup(false);
    return false;
  }
  if (hf->GetWrapFlag()) group.SetSetting("WrapFlag", true);
  group.DelGroupSetting("Ops");
  AdoptHeightfield(group, hf);
  ShowHF();
  return true;
}

bool HF_ImportFromImage(CMapGroup& group, CVarList* args) {
  WriteLogStr("Importing heightfield from image");
  CMapWrap* hf = nullptr;
  if (!ResetProject(group, "CMapGroup::HF_ImportFromImage", &hf)) return false;
  std::string file;
  float horizScale = 0, minAlt = 0, maxAlt = 0;
  bool wrap = false, doVscale = false;
  auto fail = [](const char* what) {
    ReportErrorF("CMapGroup::HF_ImportFromImage error: error retrieving %s argument", what);
    return false;
  };
  if (!args || !args->GetValueA("FileName", file)) return fail("filename");
  if (!args->GetValueA("HorizScale", horizScale)) return fail("horiz scale");
  if (!args->GetValueA("WrapFlag", wrap)) return fail("WrapFlag");
  if (!args->GetValueA("DoVscale", doVscale)) return fail("DoVscale");
  // The altitude limits are required only with DoVscale; otherwise they may be absent and stay
  // unused.
  if (doVscale && !args->GetValueA("MinAlt", minAlt)) return fail("MinAlt");
  if (doVscale && !args->GetValueA("MaxAlt", maxAlt)) return fail("MaxAlt");
  const bool span = SpanGreyscaleRange();
  // Unlike the file import, a failed load here keeps the fresh project and shows its heightfield.
  if (!group.LoadMapFile2(hf, file.c_str(), MAPTYPE_HF, nullptr, true, true)) {
    group.DelGroupSetting("Ops");
    ShowHF();
    return false;
  }
  // Must precede AdoptHeightfield, which copies the map's scale into the project settings.
  hf->SetHorizScale(horizScale);
  hf->SetWrapFlag(wrap);
  if (doVscale) {
    float lo = minAlt, hi = maxAlt, m = 0, M = 0;
    if (!span && hf->GetMinMaxAlt(m, M)) {
      // Grey g lands on MinAlt + (MaxAlt - MinAlt) g / F.
      const float F = M > 255 ? 65535.0f : 255.0f;
      // With limits 0 and 1000, F = 255 and greys from 51 to 204, lo becomes 200 and hi 800. With
      // span set, or no measured range, they stay 0 and 1000.
      lo = minAlt + (maxAlt - minAlt) * m / F;
      hi = minAlt + (maxAlt - minAlt) * M / F;
    }
    calc_HF_ClampMap(hf, lo, hi, false);
  }
  AdoptHeightfield(group, hf);
  // Written only for a wrapping image; otherwise the new project's own wrap state stands.
  if (wrap) {
    group.SetWrapFlag(true);
    group.SetSetting("WrapFlag", true);
  }
  group.DelGroupSetting("Ops");
  ShowHF();
  return true;
}

}  // namespace vorn
