/*
 * Computes byte masks over the attributes map, one for each mask definition or vegetation type.
 * Both entry points fetch the same inputs with FetchInputs, reduce their definitions to
 * SMaskSource records, prepare one output map for each and pass the two lists, matched by index,
 * to RunMasks. That builds a weight table by attributes code for each source and then has
 * WalkMasks multiply the table's weight by the four range weights at every pixel. The sources only
 * point into the definitions, so these must outlive the run. The callers differ in their messages
 * and in whether an abort is an error, which STexts carries.
 */
#include "calc/derived/MaskMaps.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "calc/CalcFrame.h"
#include "calc/derived/MaskGen.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/session/Session.h"
#include "core/settings/SettingsTree.h"
#include "maps/FileConfig.h"
#include "maps/MapCopy.h"
#include "maps/MapHelpers.h"
#include "maps/MapList.h"
#include "maps/MapOps.h"
#include "maps/PixelRecords.h"
#include "maps/WrapperTable.h"
#include "project/MapGroup.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "project/resources/ResourceLibrary.h"
#include "project/resources/VegType.h"

namespace vorn {

namespace {

// The words in which the two callers differ.
struct STexts {
  // Names the function in the messages of the input checks, in place of the name the run itself
  // carries.
  const char* wrapper;  // the full texts of the input checks
  const char* secondStage;
  const char* fromList;  // "cannot get mask gen from list"
  const char* nullDef;   // "invalid mask gen type handle"
  const char* entry;     // "cannot get item in mask gen's type list"
  const char* buffer;    // "cannot get mask type weight buffer"
  const char* mask;      // "cannot get mask map"
  bool abortIsError;
};
// For plain masks an abort is a logged warning, though the calculation still returns false.
const STexts kMaskTexts{"qevfunc_calc_MaskGen_ProcessList",
                        "Generating mask maps",
                        "cannot get mask gen from list",
                        "invalid mask gen type handle",
                        "cannot get item in mask gen's type list",
                        "cannot get mask type weight buffer",
                        "cannot get mask map",
                        false};
// For vegetation an abort is reported as an error and ends the run through Fail.
const STexts kVegTexts{"qevfunc_calc_VM_GenMasks",
                       "Generating veg masks",
                       "cannot get veg type from list",
                       "invalid veg type handle",
                       "cannot get item in veg's type list",
                       "cannot get veg type weight buffer",
                       "cannot get veg mask",
                       true};

constexpr const char* kInvalidHF =
    "Heightfield data has been invalidated.\r\nPlease re-calculate map before proceeding.";
// Block side for maps that are not mosaics and so have no tile size of their own.
constexpr int kFlatBlock = 512;

// What both callers read from. W, H and B describe the attributes map, whose pixel grid the masks
// share; the other maps are reached through amInHF, the number of attributes pixels along one
// heightfield pixel.
struct SInputs {
  CMapWrap* hf = nullptr;
  CMapWrap* am = nullptr;
  CMapWrap* wm = nullptr;
  CMapWrap* ws = nullptr;  // null: salinity 0
  int W = 0, H = 0, B = kFlatBlock;
  int amInHF = 1;
  std::string temp;
};

void Aborted(CCalcRun& run, const STexts& t) {
  if (t.abortIsError)
    run.Fail("User aborted calculation");
  else
    WriteLogStr(run.Name() + " warning:\r\n - User aborted calculation");
}

// Steps shared by both callers: the project, its four maps, their checks,
// the block side, "AM.AM_in_HF" and the run's temporary folder.
bool FetchInputs(CCalcRun& run, const STexts& t, SInputs& in) {
  // The group has to be there first: the ratio is read from its settings further down, and the
  // callers use it again.
  if (!run.FetchGroup("cannot get group handle")) return false;
  if (!GetMap("HF", &in.hf) || !in.hf) return run.Fail("cannot get heightfield handle");
  if (!GetMap("AM", &in.am) || !in.am) return run.Fail("cannot get attributes map handle");
  if (!GetMap("WM", &in.wm) || !in.wm) return run.Fail("cannot get water map handle");
  if (!GetMap("WS", &in.ws) || !in.ws) return run.Fail("cannot get salinity map handle");
  auto full = [&](const char* why) {
    ReportErrorF("%s error:\r\n - %s", t.wrapper, why);
    return false;
  };
  if (!in.hf->IsInitAs(MAPTYPE_HF)) return full("heightfield is not initialised");
  if (!in.wm->IsInitAs(MAPTYPE_WM)) return full("water map is not initialised");
  if (!in.am->IsInitAs(MAPTYPE_AM)) return full("attributes map is not initialised");
  // The salinity map has to exist but need not be initialised as a height map. Without that it is
  // dropped and salinity counts as 0 everywhere.
  if (!in.ws->IsInitAs(MAPTYPE_HF)) in.ws = nullptr;
  // The heightfield can be initialised and still be out of date; the user is then told to
  // recalculate it, and no mask is touched.
  if (in.hf->GetMapFlag(MAPFLAG_IsInvalid)) {
    ShowNotification(kInvalidHF, MB_ICONWARNING);
    return false;
  }
  in.W = in.am->GetWidth();
  in.H = in.am->GetHeight();
  // Following the tiles of a mosaic keeps the work on one block inside one tile of the attributes
  // map.
  in.B = in.am->GetMosaicFlag() ? in.am->GetMosaicTileSize() : kFlatBlock;
  if (!AttributesPerHeightfieldPixel(*run.Group(), *in.am, *in.hf, in.amInHF))
    return run.Fail("cannot get AM_in_HF setting");
  // Without a session the path stays empty.
  if (CSession* s = GetSession()) in.temp = s->GetTempDir(true);
  return true;
}

std::string Lower(std::string s) {
  // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
  // for letters outside ASCII.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
bool ContainsNoCase(const std::string& hay, const std::string& needle) {
  return Lower(hay).find(Lower(needle)) != std::string::npos;
}
// An inexact pattern may lie anywhere in the name, so "alp" matches "Subalpine", and an empty one
// matches every name. An exact pattern must be the whole name, so an empty one then matches only
// an empty name. Case is ignored either way.
bool NameMatches(const std::string& pattern, const std::string& name, bool exact) {
  if (exact) return EqualNoCase(pattern, name);
  return pattern.empty() || ContainsNoCase(name, pattern);
}

// The per-pixel values of one row of a block: altitude, slope, water depth
// and salinity of attributes pixels (x0 .. x0+n-1, y).
struct SRowValues {
  // depth is the ground height less the water level, so it is negative under water: ground at 95
  // below a level of 100 gives -5. Range rules on water have to be written with that sign.
  std::vector<float> alt, slope, depth, salin;
  void Resize(int n) {
    alt.resize(n);
    slope.resize(n);
    depth.resize(n);
    // The buffers are reused from row to row, and ReadRow leaves salinity alone when there is no
    // salinity map, so it must be cleared here.
    salin.assign(n, 0.0f);
  }
};

// Fills v for n attributes pixels of row y from x0 on. At a ratio of 1 the maps share a grid and
// whole spans are copied; otherwise each value is interpolated at the matching heightfield
// position.
bool ReadRow(CCalcRun& run, const SInputs& in, int x0, int y, int n, SRowValues& v) {
  v.Resize(n);
  if (in.amInHF == 1) {
    const SPixelRect row{x0, y, n, 1};
    // A row can arrive in several pieces, so x - x0 finds the place of each in the buffer.
    if (!in.hf->ForEachSpan<const float>(
            row, [&](int x, int, const float* p, int k) { std::memcpy(&v.alt[x - x0], p, sizeof(float) * k); }))
      return run.Fail("cannot get altitude");
    // Needs the altitudes of the same row, so it must come after the copy above.
    if (!in.wm->ForEachSpan<const WMpxl>(row, [&](int x, int, const WMpxl* p, int k) {
          for (int i = 0; i < k; ++i) v.depth[x - x0 + i] = v.alt[x - x0 + i] - WaterLevelOf(p + i);
        }))
      return run.Fail("cannot get water pixel");
    if (in.ws && !in.ws->ForEachSpan<const float>(row, [&](int x, int, const float* p, int k) {
          std::memcpy(&v.salin[x - x0], p, sizeof(float) * k);
        }))
      return run.Fail("cannot get salinity pixel");
    for (int i = 0; i < n; ++i) {
      float dx = 0.0f, dy = 0.0f;
      if (!mxHF_xDiff(in.hf, x0 + i, y, &dx)) return run.Fail("cannot get x gradient");
      if (!mxHF_yDiff(in.hf, x0 + i, y, &dy)) return run.Fail("cannot get y gradient");
      const float dx2 = dx * dx, dy2 = dy * dy;
      // The length of the gradient vector: differences of 3 and 4 give a slope of 5.
      v.slope[i] = std::sqrt(dx2 + dy2);
    }
    return true;
  }
  for (int i = 0; i < n; ++i) {
    // Attributes pixels are scaled down to heightfield coordinates, keeping the fraction: at a
    // ratio of 4, pixel 10 lies at 2.5. The division has to be done in double, as whole numbers
    // would put four neighbours on the same point.
    const double fx = double(x0 + i) / in.amInHF, fy = double(y) / in.amInHF;
    float alt = 0.0f, dx = 0.0f, dy = 0.0f;
    WMpxl w{};
    if (!LinInterp(*in.hf, fx, fy, &alt)) return run.Fail("cannot get interpolated altitude");
    if (!mxHF_xDiffEx(in.hf, fx, fy, &dx)) return run.Fail("cannot get interpolated x gradient");
    if (!mxHF_yDiffEx(in.hf, fx, fy, &dy)) return run.Fail("cannot get interpolated y gradient");
    if (!LinInterp(*in.wm, fx, fy, &w)) return run.Fail("cannot get interpolated water pixel");
    if (in.ws && !LinInterp(*in.ws, fx, fy, &v.salin[i])) return run.Fail("cannot get interpolated salinity pixel");
    v.alt[i] = alt;
    v.depth[i] = alt - WaterLevelOf(&w);
    const float dx2 = dx * dx, dy2 = dy * dy;
    v.slope[i] = std::sqrt(dx2 + dy2);
  }
  return true;
}

enum class EWalk { Done, Aborted, Failed };

// Steps 13 and 14: block rows from the top, blocks from the left; inside a
// block row by row (progress per row of a block, so an abort ends the walk
// after the current row), each definition's row written as one span. Every
// mask pixel depends on its own inputs alone: the blocks' rows run on the
// worker pool, each item with its own buffers.
EWalk WalkMasks(CCalcRun& run, const SInputs& in, const std::vector<SMaskSource>& src,
                const std::vector<std::vector<float>>& weights, const std::vector<CMapWrap*>& maps, const STexts& t) {
  run.OpenProgress(t.secondStage, true, true);
  // Progress is counted in pixels; each row of a block adds its width, which sums to W * H over
  // the whole map.
  run.BeginUnits(int64_t(in.W) * in.H, ECalcPoll::Report);
  // Items: bands of a block's rows, the bands of one block next to each
  // other so that the workers of a mosaic share its tiles.
  const int nbx = (in.W + in.B - 1) / in.B, nby = (in.H + in.B - 1) / in.B;
  // Rounded up so that a last, shorter band still covers the rest of the block.
  const int bands = (in.B + kPoolBandRows - 1) / kPoolBandRows;
  const EPoolEnd end = run.Pool(nbx * nby * bands, [&](CPoolItem& item) {
    // The index runs through the bands of one block before the next block. With 8 bands and 3
    // blocks across, item 35 is band 3 of block 4, which is the second block of the second block
    // row.
    const int block = item.Index() / bands, band = item.Index() % bands;
    const int bx = block % nbx * in.B, by = block / nbx * in.B;
    // Blocks at the right and lower edges are cut to the map: a width of 1300 with blocks of 512
    // leaves 276 pixels for the third.
    const int bw = std::min(in.B, in.W - bx), bh = std::min(in.B, in.H - by);
    // In a block cut short at the lower edge, y0 can lie past the last row. y1 is then not above
    // y0, and the item ends without doing anything.
    const int y0 = by + band * kPoolBandRows, y1 = std::min(y0 + kPoolBandRows, by + bh);
    std::vector<uint16_t> codes(static_cast<size_t>(bw));
    std::vector<uint8_t> out(static_cast<size_t>(bw));
    SRowValues v;
    for (int y = y0; y < y1; ++y) {
      item.Units(bw);
      // Returning true keeps an abort apart from a failure; the pool reports the abort itself
      // through its end value.
      if (!item.Go()) return true;
      const SPixelRect row{bx, y, bw, 1};
      // The codes are copied out because each definition in turn looks them up for the same row.
      if (!in.am->ForEachSpan<const uint16_t>(
              row, [&](int x, int, const uint16_t* p, int k) { std::memcpy(&codes[x - bx], p, sizeof(uint16_t) * k); }))
        return run.Fail("cannot get AM pixel");
      // Read once for all definitions, since the inputs do not depend on the mask being made.
      if (!ReadRow(run, in, bx, y, bw, v)) return false;
      for (size_t d = 0; d < src.size(); ++d) {
        // A code is any 16-bit value and indexes the table unchecked below, so the table must have
        // all 65536 entries.
        if (d >= weights.size() || weights[d].size() != 65536) return run.Fail(t.buffer);
        CMapWrap* map = d < maps.size() ? maps[d] : nullptr;
        if (!map) return run.Fail(t.mask);
        const SMaskSource& s = src[d];
        const float* w = weights[d].data();
        for (int i = 0; i < bw; ++i) {
          // The factors multiply, so a 0 from any of them clears the pixel. A table weight of 0.8
          // with an altitude weight of 0.5 and 1 for the rest gives 0.4, which MaskPixel turns
          // into the stored byte.
          float p = w[codes[i]];
          p = p * GetRangeWeight(s.rules[0], v.alt[i]);
          p = p * GetRangeWeight(s.rules[1], v.slope[i]);
          p = p * GetRangeWeight(s.rules[2], v.depth[i]);
          p = p * GetRangeWeight(s.rules[3], v.salin[i]);
          out[i] = MaskPixel(p);
        }
        if (!map->ForEachSpan<uint8_t>(row,
                                       [&](int x, int, uint8_t* p, int k) { std::memcpy(p, &out[x - bx], size_t(k)); }))
          return run.Fail("cannot set mask pixel");
      }
    }
    return true;
  });
  if (end == EPoolEnd::kAborted) {
    Aborted(run, t);
    return EWalk::Aborted;
  }
  return end == EPoolEnd::kDone ? EWalk::Done : EWalk::Failed;
}

// Steps 10 to 16 of both callers once their maps are prepared.
bool RunMasks(CCalcRun& run, const SInputs& in, const std::vector<SMaskSource>& src, const std::vector<CMapWrap*>& maps,
              const STexts& t) {
  ICalcContext* ctx = run.Context();
  // The context is optional. Both stages are announced before the work begins, and each is
  // advanced once its part has ended, even after an abort or a failure.
  if (ctx) {
    ctx->AddCalcStage("Initialising type buffers");
    ctx->AddCalcStage(t.secondStage);
  }
  run.OpenProgress("Initialising type buffers", true, true);
  // Sized up front so that weights[d] belongs to src[d], as WalkMasks expects.
  std::vector<std::vector<float>> weights(src.size());
  run.BeginUnits(int64_t(src.size()), ECalcPoll::Report);
  bool aborted = false, failed = false;
  for (size_t d = 0; d < src.size() && !failed; ++d) {
    if (!run.Unit()) {
      Aborted(run, t);
      aborted = true;
      break;
    }
    // abortIsError is true for the vegetation texts alone, so it also serves to choose the
    // messages.
    if (!MaskBuildWeights(run, src[d].params, weights[d], t.abortIsError)) failed = true;
  }
  if (ctx) ctx->AdvanceCalcStage();
  // Must be settled before the walk, because an abort or a failure leaves some tables empty.
  if (failed || (aborted && t.abortIsError)) return run.Fail("calculation aborted following errors");
  if (aborted) return false;
  const EWalk walk = WalkMasks(run, in, src, weights, maps, t);
  if (ctx) ctx->AdvanceCalcStage();
  if (walk == EWalk::Failed || (walk == EWalk::Aborted && t.abortIsError))
    return run.Fail("calculation aborted following errors");
  if (walk == EWalk::Aborted) return false;
  // Reached only after a complete walk, so a map left half written by an abort or a failure is not
  // marked ready here. Mosaics are saved at once; a flat map is only marked as modified.
  for (CMapWrap* map : maps) {
    map->SetMapFlag(MAPFLAG_IsReady, true);
    if (map->GetMosaicFlag())
      map->SaveMosaic(true);
    else
      map->SetMapFlag(MAPFLAG_IsModified, true);
  }
  return true;
}

// A mask definition or a vegetation type: both carry the same five parts.
template <class TDef>
SMaskSource SourceOf(const TDef& d) {
  // Keeps pointers into d rather than copies. The order of the rules is fixed by WalkMasks, which
  // applies them to altitude, slope, depth and salinity in that order.
  SMaskSource s;
  s.params = &d.m_LandTypeParams;
  s.rules[0] = &d.m_AltRange;
  s.rules[1] = &d.m_GradRange;
  s.rules[2] = &d.m_WtableRange;
  s.rules[3] = &d.m_SalinRange;
  return s;
}

// Master file of a mask mosaic: <temp>/<folder>/<name>/<name>.mmf, the name
// made file-safe (the map keeps its own name).
std::string MaskMaster(const std::string& temp, const char* folder, const std::string& name) {
  // The folder and the file share the safe name: "VegMask-Oak" under "VM" becomes
  // VM/VegMask-Oak/VegMask-Oak.mmf, provided the name needs no change.
  const std::string safe = MakeFileSafeName(name);
  return temp + "/" + folder + "/" + safe + "/" + safe + ".mmf";
}

}  // namespace

// Finds how many attributes pixels lie along one heightfield pixel, from the group's setting if
// there is one and otherwise from the map sizes. A setting that exists but cannot be used is a
// failure; the sizes are not tried then. On failure ratio is left alone.
bool AttributesPerHeightfieldPixel(const CMapGroup& group, const CMapWrap& am, const CMapWrap& hf, int& ratio) {
  int32_t setting = 0;
  if (group.GroupSettingExists("AM.AM_in_HF")) {
    // A factor below 1 names no heightfield point.
    if (!group.GetSetting("AM.AM_in_HF", setting) || setting < 1) return false;
    ratio = setting;
    return true;
  }
  // A project made by File > New project writes no setting: its attributes
  // map was made at the heightfield's size, or a whole multiple of it.
  const int aw = am.GetWidth(), ah = am.GetHeight(), hw = hf.GetWidth(), hh = hf.GetHeight();
  // Both sides must be whole multiples by the same factor. 2048 x 1024 over 512 x 256 gives 4,
  // while 2048 x 2048 over 512 x 1024 gives 4 and 2 and is refused. The test for sizes below 1
  // comes first and guards the divisions.
  if (hw < 1 || hh < 1 || aw < hw || aw % hw != 0 || ah % hh != 0 || aw / hw != ah / hh) return false;
  ratio = aw / hw;
  return true;
}

// Fills a table from attributes code to base weight by applying the entries in list order to the
// land types they match. Later entries work on what earlier ones left, so their order matters.
bool MaskBuildWeights(CCalcRun& run, const CVarList* params, std::vector<float>& weights, bool vegTexts) {
  const STexts& t = vegTexts ? kVegTexts : kMaskTexts;
  if (!params) return run.Fail(t.nullDef);
  try {
    // Every code starts at 0, so a land type that no entry matches stays out of the mask.
    weights.assign(65536, 0.0f);
  } catch (...) {
    return run.Fail("cannot initialise type weight buffer");
  }
  // A definition without entries does not restrict land types at all: every code gets 1 and the
  // range rules alone decide. This case needs no group.
  if (params->GetCount() == 0) {
    weights.assign(65536, 1.0f);
    return true;
  }
  CMapGroup* group = run.Group();
  if (!group) return run.Fail("cannot get group climate");
  for (int e = 0; e < params->GetCount(); ++e) {
    const CVar* item = params->At(e);
    const CVarList* entry = item ? item->As<CVarList>() : nullptr;
    if (!entry) return run.Fail(t.entry);
    uint32_t flags = 0;
    float param = 0.0f;
    std::string cliName, typeName;
    if (!entry->GetValueA("Flags", flags)) return run.Fail("cannot get type's flags");
    if (!entry->GetValueA("Param", param)) return run.Fail("cannot get type's param");
    if (!entry->GetValueA("CliName", cliName) || !entry->GetValueA("TypeName", typeName))
      return run.Fail("cannot get type's climate name");
    const int climates = group->GetClimateCount();
    for (int ci = 0; ci < climates; ++ci) {
      CClimate* climate = nullptr;
      if (!group->GetClimate(ci, &climate) || !climate) return run.Fail("cannot get group climate");
      // The climate is tested first, so an entry reaches only land types within the climates it
      // matches.
      if (!NameMatches(cliName, climate->m_Name, flags & 1)) continue;
      for (int li = 0; li < climate->GetLandTypeCount(); ++li) {
        CLandType* lt = nullptr;
        if (!climate->GetLandType(li, &lt) || !lt) return run.Fail("cannot get land type");
        if (!NameMatches(typeName, lt->m_Name, flags & 2)) continue;
        // The code has the climate index in its low byte and the land type index in its high byte:
        // climate 2 with land type 3 is 0x0302, or 770. The masks keep the index inside the table.
        float& w = weights[(ci & 0xFF) | (li & 0xFF) << 8];
        // Multiplying only changes a weight set by an earlier entry: 0.5 on 0.8 gives 0.4, but on
        // the initial 0 it stays 0.
        w = (flags & 4) ? param * w : param;
      }
    }
  }
  return true;
}

// Each item of the list is itself a list, with the definition first and a handle to the output
// variable second. All items are checked and their maps prepared before any mask is calculated, so
// a bad item stops the whole list.
bool calc_MaskGen_ProcessList(CVarList* list) {
  CCalcRun run("calc_MaskGen_ProcessList");
  WriteLogStr("Calculating mask maps");
  SInputs in;
  if (!FetchInputs(run, kMaskTexts, in)) return false;
  if (!list || list->GetCount() == 0) return run.Fail("no masks found");
  std::vector<SMaskSource> src;
  std::vector<CMapWrap*> maps;
  for (int k = 0; k < list->GetCount(); ++k) {
    const CVar* itemVar = list->At(k);
    const CVarList* item = itemVar ? itemVar->As<CVarList>() : nullptr;
    if (!item) return run.Fail("cannot get mask item from list");
    const CVar* defVar = item->At(0);
    const CMaskGen* def = defVar ? defVar->As<CMaskGen>() : nullptr;
    if (!def) return run.Fail("cannot get mask generator");
    // Points into the definition held by the list, so the list must stay unchanged until RunMasks
    // returns.
    src.push_back(SourceOf(*def));
    const CVar* h = item->At(1);
    if (!h || !h->IsType(VarID_hvar) || !h->GetDataPtr()) return run.Fail("cannot get mask handle");
    CVar* mapVar = nullptr;
    // The handle's data is the address of a variable, and the map is held by that variable.
    std::memcpy(&mapVar, h->GetDataPtr(), sizeof mapVar);
    if (!mapVar) return run.Fail("invalid mask handle");
    CMapWrap* map = mapVar->As<CMapWrap>();
    if (!map) return run.Fail("cannot get map handle");
    // The variable's name serves for a map not yet initialised; one that is initialised keeps its
    // own, even when it is freed and made again below.
    std::string name = mapVar->GetName();
    if (map->IsInit()) {
      name = map->GetMapName();
      // A map that already has the right type and size is reused and written over; any other is
      // freed so that the next step makes it anew.
      if (!map->IsMapType(MAPTYPE_BYTE) || map->GetWidth() != in.W || map->GetHeight() != in.H) {
        run.Warn("mask map initialised as wrong size and/or type; freeing and re-initialising");
        map->FreeMap(false);
      }
    }
    if (!map->IsInit()) {
      const float scale = in.am->GetHorizScale();
      const bool wrap = in.am->GetWrapFlag();
      // A new mask follows the attributes map in kind: a mosaic with the same tile size, or one
      // flat map.
      if (in.am->GetMosaicFlag()) {
        CSettingsTree* tree = GetSettingsTree();
        // The master file's folder is built from the name, so an unnamed mask needs one made up
        // from a counter.
        if (name.empty()) name = StrFormat("MapGen_%d", tree ? tree->GetNamedUID("MaskGen") : 0);
        const std::string master = MaskMaster(in.temp, "MaskGen", name);
        CVar* format = GetFormatByExt(nullptr, MAPTYPE_BYTE, "png");
        if (!map->InitMosaic(in.W, in.H, in.B, MAPTYPE_BYTE, name.c_str(), master.c_str(), format, scale, wrap, true))
          return run.Fail("cannot initialise mosaic");
      } else if (!map->InitMap(in.W, in.H, MAPTYPE_BYTE, scale, wrap)) {
        return run.Fail("cannot initialise map");
      }
    }
    maps.push_back(map);
  }
  return RunMasks(run, in, src, maps, kMaskTexts);
}

// Makes one mask for each vegetation type in the project's list. The list is first cleared of
// types the application does not know, which changes the project's settings for good, and a second
// pass then prepares sources and maps.
bool calc_VM_GenMasks() {
  CCalcRun run("calc_VM_GenMasks");
  WriteLogStr("Calculating vegetation map");
  SInputs in;
  if (!FetchInputs(run, kVegTexts, in)) return false;
  CResourceLibrary* resources = GetResourceLibrary();
  if (!resources || resources->GetVegTypeCount() == 0) return run.Fail("no vegetation resources found");
  CVarList* types = nullptr;
  CVarList* settings = run.Group()->GetSettingsList();
  if (!settings || !(types = settings->FindData<CVarList>("VM.TypeList")))
    return run.Fail("no vegetation loaded in project");
  // k advances only when an item is kept, because a deletion moves the next item into the same
  // place.
  for (int k = 0; k < types->GetCount();) {
    CVar* item = types->At(k);
    if (!item) return run.Fail("cannot get vegetation name");
    const std::string name = item->GetName();
    if (resources->FindVegType(name.c_str()) < 0) {
      ReportErrorF(
          "calc_VM_GenMasks error:\r\n - vegetation '%s' cannot be found in app veg list; removing from project list",
          name.c_str());
      types->DeleteItemI(k);
      continue;
    }
    ++k;
  }
  // Tested again because the loop above can have emptied the list.
  if (types->GetCount() == 0) return run.Fail("no items found in project vegetation list");
  std::vector<SMaskSource> src;
  std::vector<CMapWrap*> maps;
  for (int k = 0; k < types->GetCount(); ++k) {
    CVar* itemVar = types->At(k);
    if (!itemVar) return run.Fail("cannot get vegetation name");
    const std::string name = itemVar->GetName();
    CVarList* item = itemVar->As<CVarList>();
    if (!item) return run.Fail("cannot get vegetation type entry from project");
    const std::string maskName = "VegMask-" + name;
    // Records in the project's entry which map holds this type's mask.
    if (!item->SetValueA("MaskName", maskName)) return run.Fail("cannot set mask name");
    CVegType* veg = nullptr;
    if (!resources->GetVegTypeByName(name.c_str(), &veg) || !veg)
      return run.Fail("cannot get vegetation type from app");
    src.push_back(SourceOf(*veg));
    CMapWrap* map = nullptr;
    if (!GetOrCreateMap(maskName, &map) || !map) return run.Fail("cannot neither get nor create mask map");
    // A mask from an earlier run is dropped whatever its size, so each run starts with a new map.
    if (map->IsInit()) map->FreeMap(false);
    CVar* format = GetFormatByExt(nullptr, MAPTYPE_BYTE, "bmp");
    if (!format) return run.Fail("cannot get format for vegtype mask");
    const std::string master = MaskMaster(in.temp, "VM", maskName);
    // Vegetation masks are mosaics even when the attributes map is flat; the tile side then falls
    // back to the same block side that the walk uses.
    const int tile = in.am->GetMosaicFlag() ? in.am->GetMosaicTileSize() : kFlatBlock;
    if (!map->InitMosaic(in.W, in.H, tile, MAPTYPE_BYTE, maskName.c_str(), master.c_str(), format,
                         in.am->GetHorizScale(), in.am->GetWrapFlag(), true))
      return run.Fail("cannot initialise mosaic map");
    maps.push_back(map);
  }
  return RunMasks(run, in, src, maps, kVegTexts);
}

namespace {

// Stores the outcome of a calculation. The wrappers return whether storing worked, so a
// calculation that failed still makes a call that returns true, with false in hRval.
bool SetBoolResult(const char* fn, CVar* hRval, bool value) {
  if (!hRval || !hRval->IsType(VarID_bool) || !hRval->SetValue(&value)) {
    ReportErrorF("%s error:\r\n - cannot set rval", fn);
    return false;
  }
  return true;
}

bool qevfunc_calc_MaskGen_ProcessList(CVar* hRval, CVar* hArgs) {
  const char* fn = "qevfunc_calc_MaskGen_ProcessList";
  if (!hArgs) return ReportErrorF("%s error:\r\n - invalid arg list var handle", fn), false;
  const CVarList* args = hArgs->As<CVarList>();
  if (!args) return ReportErrorF("%s error:\r\n - cannot get arg list", fn), false;
  const CVar* first = args->At(0);
  CVarList* list = first ? first->As<CVarList>() : nullptr;
  if (!list) return ReportErrorF("%s error:\r\n - cannot get arg0 data", fn), false;
  return SetBoolResult(fn, hRval, calc_MaskGen_ProcessList(list));
}

// Takes a single definition and map handle and passes them on as a list with one job.
bool qevfunc_calc_MaskGen_Process(CVar* hRval, CVar* hArgs) {
  const char* fn = "qevfunc_calc_MaskGen_Process";
  auto fail = [fn](const char* why) {
    ReportErrorF("%s error:\r\n - %s", fn, why);
    return false;
  };
  if (!hArgs) return fail("invalid arg list var handle");
  const CVarList* args = hArgs->As<CVarList>();
  if (!args) return fail("cannot get arg list");
  // The count is checked before the items are used, since the next two lines follow At(0) and
  // At(1) without a null test.
  if (args->GetCount() != 2) return fail("invalid argument count");
  if (!args->At(0)->IsType(VarID_MaskGen)) return fail("invalid arg0 type");
  if (!args->At(1)->IsType(VarID_hvar)) return fail("invalid arg1 type");
  CVarList jobs;
  CVarList* job = nullptr;
  if (!jobs.CreateData(VarID_varlist, "", &job) || !job) return fail("cannot create list container");
  // The job gets the arguments in their given order, definition and then handle, which is the
  // layout calc_MaskGen_ProcessList reads. jobs lives until that call has returned, as the sources
  // require.
  if (!job->CopyList(args)) return fail("cannot copy arg list");
  return SetBoolResult(fn, hRval, calc_MaskGen_ProcessList(&jobs));
}

bool qevfunc_calc_VM_GenMasks(CVar* hRval, CVar*) {
  return SetBoolResult("qevfunc_calc_VM_GenMasks", hRval, calc_VM_GenMasks());
}

const SWrapperDef kMaskRows[] = {
    {"qevfunc_calc_MaskGen_ProcessList",
     "calc.MaskGen.ProcessList",
     {ArgList("MaskList")},
     nullptr,
     nullptr,
     VarID_bool,
     &qevfunc_calc_MaskGen_ProcessList},
    {"qevfunc_calc_MaskGen_Process",
     "calc.MaskGen.Process",
     {ArgIn(VarID_MaskGen, "Mask"), ArgMapOpt("hMap")},
     nullptr,
     nullptr,
     VarID_bool,
     &qevfunc_calc_MaskGen_Process},
    {"qevfunc_calc_VM_GenMasks", "calc.VM.GenMasks", {}, nullptr, nullptr, VarID_bool, &qevfunc_calc_VM_GenMasks},
};

}  // namespace

bool RegisterMaskMapFunctions(const char* prefix) {
  // "calc.MaskGen.Process" takes a MaskGen: its prototype needs the type.
  InstallMaskGen(nullptr);
  constexpr size_t n = std::size(kMaskRows);
  // Built at compile time with one entry for each row, so the table and its entries keep the same
  // length when rows are added.
  static constexpr auto entries = WrapperEntries<kMaskRows>(std::make_index_sequence<n>());
  return RegisterWrappers(kMaskRows, entries, prefix);
}

}  // namespace vorn
