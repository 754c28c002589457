/*
 * Turns the attributes map into one greyscale weight map per material. A survey counts the pixels
 * of each land type and leaves three linked lists in the project's working variables: types,
 * materials ordered by pixel count, and the images to make. The map generation reads those lists,
 * so the survey has to run first; it then blends the materials around every pixel on the worker
 * pool and can export the result with an XML description. The type key, written as a decimal entry
 * name, ties a pixel's code to its type entry, and the type's material index leads on to the
 * image. Both passes hold the attributes map's busy flag while they walk it.
 */
#include "calc/derived/AlphaMaps.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "calc/CalcFrame.h"
#include "calc/derived/AttributeCodes.h"
#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "core/session/Session.h"
#include "core/settings/SettingsTree.h"
#include "maps/ColourKey.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "project/resources/ResourceLibrary.h"
#include "project/resources/TexLayer.h"

namespace vorn {

namespace {

constexpr int32_t kThrottleK = 8192;
// Side in pixels of a survey block; each block index has one pixel in the progress grid.
constexpr int kSurveyBlock = 64;
constexpr const char* kInvalidAM =
    "Attributes map data has been invalidated\r\nPlease re-calculate map before proceeding";
constexpr const char* kPaddingPath = "Local.Calc.GenAlphaMaps.OrdinalPadding";

// Returns false so that a caller can report and leave in one return statement.
bool Fail(const char* fn, const char* sep, const char* why) {
  ReportErrorF("%s%s%s", fn, sep, why);
  return false;
}
// The survey's messages ("calc_Alpha_GenLayerList error\r\n - ...").
bool FailL(const char* why) { return Fail("calc_Alpha_GenLayerList", CCalcRun::kSepOld, why); }
// Older messages of the survey carry another function's name.
bool FailT(const char* why) { return Fail("calc_TX_GetSlpatTextureList", CCalcRun::kSepOld, why); }
// The map generation: before its walk " error:\r\n - ", from it on " error\r\n - ".
bool FailM(const char* why) { return Fail("calc_Alpha_GenMaps", CCalcRun::kSepColon, why); }
bool FailW(const char* why) { return Fail("calc_Alpha_GenMaps", CCalcRun::kSepOld, why); }

// A missing grid or a position outside it is ignored, so painting progress cannot fail a
// calculation. The lowest byte of colour goes into the pixel's first component.
void SetGridColour(CMapWrap* grid, int x, int y, uint32_t colour) {
  if (!grid || !grid->IsValidCoord(x, y)) return;
  const ColourRGB c{uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
  grid->SetPixel(x, y, &c);
}

// A pixel rectangle [x0, x1) x [y0, y1).
struct SSpan {
  int x0, y0, x1, y1;
  int W() const { return x1 - x0; }
  int H() const { return y1 - y0; }
};

// The tiles of a walk: a mosaic's grid of side t, else the map as one tile.
// Each block of side b is cut to its tile, so no pixel is visited twice
// when the side does not divide the tile.
template <class Fn>
bool ForEachTileBlock(int W, int H, int t, int b, const Fn& fn) {
  // Rounds up so that a partial last tile counts: W 1000 and t 256 give 4 tiles, the last covering
  // 768 to 1000.
  const int tilesX = (W + t - 1) / t, tilesY = (H + t - 1) / t;
  for (int ty = 0; ty < tilesY; ++ty)
    for (int tx = 0; tx < tilesX; ++tx) {
      const SSpan tile{tx * t, ty * t, std::min(W, (tx + 1) * t), std::min(H, (ty + 1) * t)};
      // Block indices count from the map's origin, not the tile's. With t 100 and b 64, tile 1
      // spans 100 to 200 and meets blocks 1 to 3; block 1 is cut to 100 to 128 here and was cut to
      // 64 to 100 in tile 0. The callback can therefore see one index more than once, each time
      // with different pixels.
      for (int by = tile.y0 / b; by < (tile.y1 + b - 1) / b; ++by)
        for (int bx = tile.x0 / b; bx < (tile.x1 + b - 1) / b; ++bx) {
          const SSpan blk{std::max(tile.x0, bx * b), std::max(tile.y0, by * b), std::min(tile.x1, (bx + 1) * b),
                          std::min(tile.y1, (by + 1) * b)};
          if (blk.W() <= 0 || blk.H() <= 0) continue;
          if (!fn(bx, by, blk)) return false;
        }
    }
  return true;
}

// The codes of a rectangle of the attributes map, row by row.
bool ReadCodes(CMapWrap* am, const SSpan& s, std::vector<uint16_t>& out) {
  // The buffer is packed to the rectangle's width, so a reader must index it with s.W() and
  // positions relative to s.x0 and s.y0.
  out.resize(size_t(s.W()) * s.H());
  return am->ForEachSpan<const uint16_t>({s.x0, s.y0, s.W(), s.H()}, [&](int x, int y, const uint16_t* p, int n) {
    std::memcpy(&out[size_t(y - s.y0) * s.W() + (x - s.x0)], p, sizeof(uint16_t) * n);
  });
}

// An existing list comes back with its old entries, which is why callers empty it before filling
// it. Null means it could neither be found nor made.
CVarList* WorkingList(CMapGroup* group, const char* path) {
  std::lock_guard<std::recursive_mutex> lock(group->GetGroupLock());
  CVarList* list = nullptr;
  return group->GetGroupVarList()->GetOrCreateDataEx(VarID_varlist, path, &list) ? list : nullptr;
}
// Unlike WorkingList this creates nothing, so the map generation can tell that the survey has left
// no list.
CVarList* FindWorkingList(CMapGroup* group, const char* path) {
  std::lock_guard<std::recursive_mutex> lock(group->GetGroupLock());
  return group->GetGroupVarList()->FindData<CVarList>(path);
}

// Null covers both a position without a variable and a variable that is not a list.
CVarList* EntryAt(const CVarList* list, int i) {
  const CVar* v = list->At(i);
  return v ? v->As<CVarList>() : nullptr;
}

// Texture and normal-map files of a material: those of its first layer that
// yields either (a normal map when named, a texture when blended "ADD").
void FindMaterialFiles(const CMaterial& mtl, std::string& tex, std::string& norm) {
  // Both names come from one layer. If the first useful layer has just a normal map, tex stays as
  // passed in, even when a later layer names a texture.
  for (int i = 0; i < mtl.GetLayerCount(); ++i) {
    CTexLayer* layer = nullptr;
    if (!mtl.GetLayer(i, &layer) || !layer) continue;
    const bool hasNorm = !layer->m_BumpFileName.empty();
    const bool hasTex = layer->m_BlendMode == TEXBLEND_ADD && !layer->m_TexFileName.empty();
    if (!hasNorm && !hasTex) continue;
    if (hasTex) tex = CMaterial::ImagePath(layer->m_TexFileName);
    if (hasNorm) norm = CMaterial::ImagePath(layer->m_BumpFileName);
    return;
  }
}

// Steps 8 to 13 of the survey: the material list, its order and the alpha
// list from the type list.
bool BuildMaterialLists(CMapGroup* group, CVarList* types, int64_t pixels) {
  CVarList* mtls = WorkingList(group, "Alpha.MtlList");
  if (!mtls) return FailL("Can neither get nor create texture list");
  mtls->DeleteAll();
  for (int i = 0; i < types->GetCount(); ++i) {
    CVarList* type = EntryAt(types, i);
    if (!type) return FailL("GetData failed for pTypeList");
    std::string mtlName;
    if (!type->GetValueA("MtlName", mtlName)) return FailL("GetData failed for 'MtlName' when making MtlList");
    // Materials are keyed by name, so land types that share a material share one entry and later
    // one alpha map.
    int index = mtls->FindItemA(mtlName);
    if (index < 0) {
      CVarList* entry = nullptr;
      if (!mtls->CreateData(VarID_varlist, mtlName.c_str(), &entry) || !entry)
        return FailL("Cannot create new MtlEntry");
      // Starts at zero because the pixels of every type, the first included, are added further
      // down.
      if (!entry->SetValueA("Count", int32_t(0))) return FailT("Cannot create 'Count' for new MtlEntry");
      const CMaterial* mtl = ResFindMaterial(mtlName);
      if (!mtl) return FailT("Cannot retrieve material from app list for new MtlEntry");
      std::string tex, norm;
      FindMaterialFiles(*mtl, tex, norm);
      if (!tex.empty() && !entry->SetValueA("TexFile", tex)) return FailL("Can not create 'TexFile' in MtlEntry");
      if (!norm.empty() && !entry->SetValueA("NormFile", norm)) return FailL("Can not create 'NormFile' in MtlEntry");
      // Relies on CreateData having appended the new entry at the end of the list.
      index = mtls->GetCount() - 1;
    }
    // Provisional: the sort below moves entries, after which this index is looked up again.
    if (!type->SetValueA("MtlIndex", int32_t(index))) return FailL("Cannot create 'MtlIndex' for LandType");
    int32_t typeCount = 0, mtlCount = 0;
    if (!type->GetValueA("Count", typeCount)) return FailL("Cannot retrieve 'count' fron TypeList");
    CVarList* entry = EntryAt(mtls, index);
    if (!entry || !entry->GetValueA("Count", mtlCount)) return FailL("Cannot retrieve 'count' fron MtlEntry");
    // Two types with 300 and 500 pixels on the same material leave a count of 800.
    entry->SetValueA("Count", int32_t(mtlCount + typeCount));
  }
  // The largest count first; equal counts keep their order.
  auto countAt = [&](int i, int32_t& out) {
    const CVarList* e = EntryAt(mtls, i);
    return e && e->GetValueA("Count", out);
  };
  // A selection sort: each position p receives the largest count found after it, if that beats its
  // own.
  for (int p = 0; p < mtls->GetCount(); ++p) {
    int32_t atP = 0;
    if (!countAt(p, atP)) return FailL("Cannot retrieve Count for TexEntry in sorting routine");
    int best = -1;
    int32_t bestCount = 0;
    for (int q = p + 1; q < mtls->GetCount(); ++q) {
      int32_t c = 0;
      if (!countAt(q, c)) return FailL("Cannot retrieve Count from TempList in sorting routine");
      // The strict comparison picks the first of several equal counts. For 5, 9, 9 the entry at
      // index 1 is taken for position 0.
      if (c > bestCount) best = q, bestCount = c;
    }
    if (best >= 0 && bestCount > atP && !mtls->Sort(best, p)) return FailL("Sort failed");
  }
  // Sorting has changed positions, so each type finds its material again by name. Without this
  // pass types would point at the wrong material and so at the wrong alpha map.
  for (int i = 0; i < types->GetCount(); ++i) {
    CVarList* type = EntryAt(types, i);
    std::string mtlName;
    if (!type) return FailL("Cannot retrieve TypeEntry when updating MtlIndex");
    if (!type->GetValueA("MtlName", mtlName))
      return FailL("Cannot retrieve MtlName from TypeEntry when updating MtlIndex");
    const int index = mtls->FindItemA(mtlName);
    if (index < 0) return FailL("Invalid MtlName when updating MtlIndex");
    if (!type->SetValueA("MtlIndex", int32_t(index))) return FailL("Cannot set 'MtlIndex' for update");
  }
  CVarList* alphas = WorkingList(group, "Alpha.AlphaList");
  if (!alphas) return FailL("Can neither get nor create alpha list");
  alphas->DeleteAll();
  for (int i = 0; i < mtls->GetCount(); ++i) {
    CVarList* entry = EntryAt(mtls, i);
    if (!entry) return FailL("Cannot retrieve material when creating Coverage");
    int32_t count = 0;
    if (!entry->GetValueA("Count", count)) return FailL("Cannot retrieve Count from MtlEntry when creating Coverage");
    // The share of the whole map, 0.25 for 250000 of 1000000 pixels. Pixels without a valid land
    // type are in the total but in no count, so the shares can add up to less than 1. An empty map
    // gives 0 instead of a division by zero.
    if (!entry->SetValueA("Coverage", pixels > 0 ? float(double(count) / double(pixels)) : 0.0f))
      return FailL("Cannot create Coverage in MtlEntry");
    // Taken after the sort, so ID 0, and with it the first alpha map, belongs to the material
    // covering the most pixels.
    if (!entry->SetValueA("AlphaID", int32_t(i))) return FailL("Can neither get nor create AlphaID in MtlEntry");
    CVarList* image = nullptr;
    // Each image is an unnamed list whose one void variable carries the material's name. The map
    // generation reads the name back from there for the settings and the XML.
    if (!alphas->CreateData(VarID_varlist, "", &image) || !image ||
        !image->Create(VarID_void, mtls->At(i)->GetName().c_str()))
      return FailL("Cannot create AlphaEntry in AlphaList creation");
  }
  return true;
}

}  // namespace

// Doubles the reduction until one side is at most 256 pixels. A map of 4096 x 1024 gives 4 and so
// a copy of 1024 x 256; the longer side may stay above 256. A width of 256 or less gives 1
// whatever the height.
int Alpha_MiniFactor(int width, int height) {
  int c = 1;
  if (width > 256)
    while (height / c > 256 && width / c > 256) c *= 2;
  return c;
}

// Aims at about 32 blocks across the map and, for a mosaic, halves the side until it fits a tile.
// Width 4096 gives 128, or 64 with tiles of 100. Widths below 32 would give 0, hence the lower
// limit of 1 that the divisions by this side need.
int Alpha_BlockSide(int width, bool mosaic, int tileSize) {
  int d = width / 32;
  if (mosaic)
    while (d > tileSize && d > 1) d /= 2;
  return std::max(d, 1);
}

// Ordinal 7 gives Alpha_007 with padding 3 and Alpha_7 with padding 0. The clamp keeps out
// negative widths, which printf would take as left alignment.
std::string Alpha_MapName(int ordinal, int padding) {
  const int digits = std::clamp(padding, 0, 32);
  return StrFormat("Alpha_%0*d", digits, ordinal);
}

// Escapes what element text needs; quotation marks pass unchanged, so the result is not meant for
// attribute values. Bytes of multi-byte UTF-8 characters never equal these three and are copied as
// they are.
std::string Alpha_XmlText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += ch;
    }
  }
  return out;
}

// Surveys the attributes map in one walk that counts pixels per type key and fills the reduced
// copy, then builds the material and alpha lists from the counts. False means the lists are not
// ready for calc_Alpha_GenMaps.
bool calc_Alpha_GenLayerList() {
  CCalcRun run("calc_Alpha_GenLayerList", CCalcRun::kSepOld);
  WriteLogStr("Generating alpha list");
  if (!run.FetchGroup(nullptr)) return Fail("calc_Alpha_GenLayerList", CCalcRun::kSepColon, "cannot get group handle");
  CMapGroup* group = run.Group();
  CMapWrap* am = nullptr;
  if (!GetMap("AM", &am) || !am || !am->IsInitAs(MAPTYPE_AM))
    return Fail("calc_Alpha_GenLayerList", "\r\n - ", "attributes map is not initialised");
  // An invalidated map is a state the user can mend by recalculating, so it is shown as a
  // notification instead of being logged as an error.
  if (am->GetMapFlag(MAPFLAG_IsInvalid)) {
    ShowNotification(kInvalidAM, MB_ICONWARNING);
    return false;
  }
  const int W = am->GetWidth(), H = am->GetHeight();
  const int gx = (W + kSurveyBlock - 1) / kSurveyBlock, gy = (H + kSurveyBlock - 1) / kSurveyBlock;
  CMapWrap* grid = run.ProgressGrid(gx, gy, MAPTYPE_RGB, false);
  if (!grid) return run.Fail("cannot create progress map");
  if (!run.TakeBusy(am, "Attributes map is busy")) return false;

  CMapWrap* mini = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(group->GetGroupLock());
    if (!group->GetGroupVarList()->GetOrCreateDataEx(VarID_map, "Alpha.MiniAM", &mini) || !mini)
      return run.Fail("Can neither get nor create MiniAM");
  }
  // The reduced copy may be left from an earlier run with another size, so it is freed before it
  // is initialised anew.
  if (mini->IsInit()) mini->FreeMap(false);
  const int c = Alpha_MiniFactor(W, H);
  // The division rounds down, so the last source columns or rows may have no place in the copy. At
  // 1025 x 1025 the factor is 4 and the copy 256 wide; column 1024 would map to 256 and is skipped
  // by the range test in the walk.
  if (!mini->InitMap(W / c, H / c, MAPTYPE_AM, 1.0f, false)) return run.Fail("Cannot initialise MiniAM");
  const int mw = mini->GetWidth(), mh = mini->GetHeight();

  run.OpenProgressGrid("Preparing texture list", 2, true, true);
  if (ICalcContext* ctx = run.Context()) ctx->AddCalcStage("Prepare texture list");
  CVarList* types = WorkingList(group, "Alpha.TypeList");
  if (!types) return run.Fail("Can neither get nor create type list");
  types->DeleteAll();

  // Pixels per type key; the entry of a key is made where it first occurs.
  std::vector<int32_t> counts(65536, 0);
  // Keys in the order they were first met, the same order as the entries of the type list.
  std::vector<uint16_t> order;
  // Painted while a block is being worked on, and left there when its last code yields no colour.
  const uint32_t key246 = GetColour(246);
  const bool mosaic = am->GetMosaicFlag();
  // A flat map counts as a single tile, which makes the walk plain rows of blocks.
  const int tile = mosaic ? am->GetMosaicTileSize() : std::max(W, H);
  run.BeginUnits(int64_t(gx) * gy, ECalcPoll::Report);
  std::vector<uint16_t> codes;
  // The walk's return value is not used, so each way out has to set this flag. The form !(stop =
  // true) sets it and yields the false that ends the walk.
  bool stop = false;
  ForEachTileBlock(W, H, tile, kSurveyBlock, [&](int bx, int by, const SSpan& blk) {
    if (!run.Unit()) return !(stop = true);
    SetGridColour(grid, bx, by, key246);
    if (!ReadCodes(am, blk, codes)) {
      ReportError("calc_TX_GetSlpatTextureList error\r\n - GetPixel failed for AM");
      return !(stop = true);
    }
    // Ends up as the code of the block's bottom right pixel, which gives the block its colour in
    // the progress grid.
    uint16_t last = 0;
    bool any = false;
    for (int y = blk.y0; y < blk.y1 && !stop; ++y) {
      if (run.AbortFlag()) stop = true;  // the row is still finished
      const uint16_t* row = &codes[size_t(y - blk.y0) * blk.W()];
      for (int x = blk.x0; x < blk.x1; ++x) {
        const uint16_t code = row[x - blk.x0];
        last = code;
        any = true;
        // Takes the top left pixel of each c x c cell, without averaging: codes are identifiers,
        // and a mean of two would name some unrelated type. This comes before the land type test,
        // so invalid codes reach the copy too.
        if (x % c == 0 && y % c == 0 && x / c < mw && y / c < mh && !mini->SetPixel(x / c, y / c, &code)) {
          FailL("SetPixel failed for MiniAM");
          return !(stop = true);
        }
        // A zero high byte means no valid land type; such pixels enter no count and need no
        // material.
        if ((code >> 8) == 0) continue;
        const uint16_t key = Alpha_TypeKey(code);
        // The old value is tested, so just the first pixel of a key goes on to create the entry
        // and later ones are merely counted.
        if (counts[key]++ > 0) continue;
        CClimate* cli = nullptr;
        CLandType* lt = nullptr;
        if (!calc_AM_GetClimate(code, &cli) || !cli) {
          FailL("Cannot retrieve climate.");
          return !(stop = true);
        }
        if (!calc_AM_GetLandType(code, &lt) || !lt) {
          FailL("Cannot retrieve land type.");
          return !(stop = true);
        }
        // Every type on the map needs a material, since its pixels would otherwise have no alpha
        // map to go to. The climate was looked up so that this message can name it.
        if (lt->m_MaterialName.empty()) {
          ReportErrorF(
              "calc_Alpha_GenLayerList error\r\n - Land type '%s' in climate '%s' has no material assigned. Please "
              "fix.",
              lt->m_Name.c_str(), cli->m_Name.c_str());
          return !(stop = true);
        }
        CVarList* entry = nullptr;
        // The entry is named by the key in decimal, for instance 513, and FillAlphaIDs parses that
        // name back to a number.
        if (!types->CreateData(VarID_varlist, std::to_string(key).c_str(), &entry) || !entry) {
          FailL("Can neither get nor create entry in type list");
          return !(stop = true);
        }
        // A placeholder that keeps the entry complete; the real number is known once the whole map
        // has been walked.
        if (!entry->SetValueA("Count", int32_t(0))) {
          FailL("Can neither get nor create 'Count'");
          return !(stop = true);
        }
        if (!entry->SetValueA("TypeName", lt->m_Name)) {
          FailL("Can not create 'TypeName'");
          return !(stop = true);
        }
        if (!entry->SetValueA("MtlName", lt->m_MaterialName)) {
          FailL("Cannot set MtlName");
          return !(stop = true);
        }
        order.push_back(key);
      }
      // Throttled a row at a time, with the row's pixels as the units.
      run.ThrottleUnits(blk.W(), kThrottleK);
    }
    uint32_t colour = key246;
    if (any && !calc_AM_GetPixelColour(last, &colour)) colour = key246;
    SetGridColour(grid, bx, by, colour);
    return !stop;
  });
  // The counts go into the entries once the walk is done.
  for (uint16_t key : order) {
    CVarList* entry = types->FindData<CVarList>(std::to_string(key));
    if (!entry || !entry->SetValueA("Count", counts[key])) {
      FailL("Cannot get count");
      stop = true;
      break;
    }
  }
  if (mosaic) am->SaveMosaic(false);
  // From here on the counts are enough and no pixel is read, so other users may have the map while
  // the lists are built.
  run.ReleaseBusy(am);
  if (ICalcContext* ctx = run.Context()) ctx->AdvanceCalcStage();
  // The save, the release and the stage change above are done for a stopped walk as well, so this
  // test has to come after them.
  if (stop) return run.Fail("Calculation aborted prematurely");
  return BuildMaterialLists(group, types, am->GetPixelCount());
}

namespace {

// What the map generation reads of each attributes code, looked up once.
// The radii are read on first use by whichever worker meets the code
// first; a land type's radius is the same for every worker.
struct SCodeInfo {
  // Indexed by type key, unlike radius below, which is indexed by the full code. One is filled
  // before the walk and only read by the workers, the other fills up during it.
  std::vector<int16_t> alphaOfKey;                 // LandTypeAlphaIDBuf: by type key, -1 none
  std::unique_ptr<std::atomic<int32_t>[]> radius;  // blend radius by code; INT_MIN: not yet read
  bool Radius(uint16_t code, int32_t& out) {
    std::atomic<int32_t>& slot = radius[code];
    // Relaxed order is enough because the number stands alone and publishes no other data. Two
    // workers may both find the slot empty and look the type up; they store the same value.
    int32_t r = slot.load(std::memory_order_relaxed);
    if (r == INT_MIN) {
      CLandType* lt = nullptr;
      if (!calc_AM_GetLandType(code, &lt) || !lt) return FailW("calc_AM_GetLandType failed");
      r = lt->m_BlendRadius;
      slot.store(r, std::memory_order_relaxed);
    }
    out = r;
    return true;
  }
};

// The settings of one run of the map generation.
struct SAlphaRun {
  CMapGroup* group = nullptr;
  CMapWrap* am = nullptr;
  bool mosaic = false, exportFlag = false;
  // n is the number of images, one per material. maxRadius caps the blend radius of every land
  // type, and 0 turns blending off.
  int tileSize = 1, maxRadius = 8, n = 0, W = 0, H = 0;
  std::string fileName, folder, base;
  CVar* format = nullptr;
  // Position a holds the map for AlphaID a, whose name carries the ordinal a + 1. The walk indexes
  // this list directly by AlphaID.
  std::vector<CMapWrap*> maps;
  std::vector<std::string> mtlNames;  // per image: its first material
};

// Steps 4 and 5: the earlier "Alpha_" maps go, the new ones are made.
bool MakeAlphaMaps(SAlphaRun& r, int padding) {
  CVarList* list = nullptr;
  if (!GetMapList(&list) || !list) return FailM("Cannot neither get nor create alpha map");
  // The map list is shared by the busy-flag convention: a map in use
  // elsewhere is not pulled from under its user.
  for (const CVar* v : *list) {
    // All maps are tested before the first is deleted, so a busy one leaves the earlier set
    // complete.
    const CMapWrap* m = v ? v->As<CMapWrap>() : nullptr;
    if (m && v->GetName().rfind("Alpha_", 0) == 0 && m->GetBusyFlag()) return FailM("Alpha map is busy");
  }
  // Runs backwards because a deletion shifts the entries behind it, which have been dealt with by
  // then.
  for (int i = list->GetCount() - 1; i >= 0; --i) {
    const CVar* v = list->At(i);
    if (v && v->GetName().rfind("Alpha_", 0) == 0) list->DeleteItemI(i);
  }
  // Just a mosaic needs a place on disk while it is being made. For a project stem ending in Land
  // the first master file is Land_Alpha_1.mmf in an Alpha folder beside the project, given no
  // padding. A project without a path uses the session's temporary folder and no prefix.
  std::string stem = r.group->GetProjectPathNoExt(), masterDir;
  if (r.mosaic) {
    if (!stem.empty()) {
      masterDir = GetDir(stem) + "/Alpha/";
      stem = StripDir(stem) + "_";
    } else if (CSession* s = GetSession()) {
      masterDir = s->GetTempDir(true) + "/Alpha/";
    }
  }
  const float scale = r.am->GetHorizScale();
  const bool wrap = r.am->GetWrapFlag();
  for (int l = 1; l <= r.n; ++l) {
    const std::string name = Alpha_MapName(l, padding);
    CMapWrap* map = nullptr;
    if (!GetOrCreateMap(name, &map) || !map) return FailM("Cannot neither get nor create alpha map");
    // Added in ordinal order, which is what makes the position in r.maps equal to the AlphaID.
    r.maps.push_back(map);
    if (map->IsInit()) {
      if (map->GetBusyFlag()) return FailM("Alpha map is busy");
      if (!map->FreeMap(false)) return FailM("Cannot free alpha map");
    }
    bool ok = false;
    if (r.mosaic) {
      const std::string master = masterDir + stem + name + ".mmf";
      ok = map->InitMosaic(r.W, r.H, r.tileSize, MAPTYPE_BYTE, name.c_str(), master.c_str(), r.format, scale, wrap,
                           true);
    } else {
      ok = map->InitMap(r.W, r.H, MAPTYPE_BYTE, scale, wrap) && map->SetFormat(r.format);
    }
    if (!ok) return FailM("Cannot initialise alpha map");
  }
  return true;
}

// Step 6: LandTypeAlphaIDBuf from the type and material lists.
bool FillAlphaIDs(const CVarList* types, const CVarList* mtls, SCodeInfo& info) {
  // Has a slot for every 16-bit key, so the walk can look up a key without a range check. Keys the
  // survey did not meet stay at -1 and are reported when a pixel has one.
  info.alphaOfKey.assign(65536, -1);
  info.radius = std::make_unique<std::atomic<int32_t>[]>(65536);
  // Zero is a real radius, meaning no blending, so the slots need a different value for not yet
  // read.
  for (int i = 0; i < 65536; ++i) info.radius[size_t(i)].store(INT_MIN, std::memory_order_relaxed);
  for (int i = 0; i < types->GetCount(); ++i) {
    const CVar* v = types->At(i);
    if (!v) return FailM("Cannot access var in pTypeList");
    const std::string& name = v->GetName();
    char* end = nullptr;
    const long key = std::strtol(name.c_str(), &end, 10);
    // An empty name, trailing text such as 12a, and numbers outside 1 to 65535 are all refused,
    // which also keeps the index below in range.
    if (name.empty() || *end || key < 1 || key > 65535) return FailM("Invalid type index in pTypeList");
    const CVarList* type = v->As<CVarList>();
    if (!type) return FailM("Cannot get var data");
    int32_t mtlIndex = 0, alphaID = 0;
    if (!type->GetValueA("MtlIndex", mtlIndex)) return FailM("Cannot get TexIndex from TypeEntry");
    // The stored index is checked against the present list, as both lists were left by an earlier
    // call.
    const CVarList* mtl = (mtlIndex >= 0 && mtlIndex < mtls->GetCount()) ? EntryAt(mtls, mtlIndex) : nullptr;
    if (!mtl) return FailM("Cannot get MtlEntry from MtlIndex");
    if (!mtl->GetValueA("AlphaID", alphaID)) return FailM("Cannot get AlphaID from MtlEntry");
    if (alphaID < 0 || alphaID > 255) return FailM("Invalid AlphaID in MtlEntry");
    // Joins the two steps, type to material and material to image, into one lookup. If type 513
    // has MtlIndex 2 and that entry has AlphaID 2, pixels with key 513 add to r.maps[2].
    info.alphaOfKey[size_t(key)] = int16_t(alphaID);
  }
  return true;
}

enum class EWalk { Done, Stopped };

// Steps 7 to 9: the blend of every pixel, block by block. Each block reads
// the attributes map (never written here) and writes its own rectangle of
// the alpha maps, so the blocks run on the worker pool.
EWalk WalkAlpha(CCalcRun& run, SAlphaRun& r, SCodeInfo& info, CMapWrap* grid, int d) {
  const int R = r.maxRadius;
  const bool tiled = r.mosaic || r.am->GetMosaicFlag();
  // With no mosaic on either side the whole map is one tile; otherwise blocks are cut at tile
  // borders.
  const int tile = tiled ? r.tileSize : std::max(r.W, r.H);
  struct SBlock {
    int bx, by;
    SSpan span;
  };
  // The blocks are listed up front because the pool hands out plain indices, and an item finds its
  // rectangle through its own.
  std::vector<SBlock> blocks;
  ForEachTileBlock(r.W, r.H, tile, d, [&](int bx, int by, const SSpan& blk) {
    blocks.push_back({bx, by, blk});
    return true;
  });
  std::mutex gridLock;  // the grid's pixels, painted by every worker
  auto paint = [&](int bx, int by, uint8_t key) {
    if (!grid) return;
    std::lock_guard lock(gridLock);
    if (grid->IsValidCoord(bx, by)) grid->SetPixel(bx, by, &key);
  };
  const EPoolEnd end = run.Pool(int(blocks.size()), [&](CPoolItem& item) {
    const SBlock& b = blocks[size_t(item.Index())];
    const SSpan& blk = b.span;
    // Counts the block before working on it; after an abort Go is false and the block is left
    // untouched.
    item.Units(1);
    if (!item.Go()) return false;
    paint(b.bx, b.by, 246);
    // The block with its neighbours within the largest radius.
    const SSpan ext{std::max(0, blk.x0 - R), std::max(0, blk.y0 - R), std::min(r.W, blk.x1 + R),
                    std::min(r.H, blk.y1 + R)};
    // Holds every pixel the block's windows can reach, so codeAt needs no map access. With R 8 a
    // block from 64 to 128 reads 56 to 136. The rectangle is cut at the map's edges, also on a
    // wrapping map, and the window loops below have the same limits.
    std::vector<uint16_t> win;
    if (!ReadCodes(r.am, ext, win)) return FailW("GetPixel failed for AM");
    // Hits per alpha map for the current pixel. All entries must be 0 when a pixel starts; touched
    // lists the ones to reset.
    std::vector<int32_t> hits(size_t(r.n), 0);
    std::vector<int> touched;
    // One row buffer per alpha map, sized at its first use, so a block with few materials does not
    // pay for all n maps.
    std::vector<std::vector<uint8_t>> rows(size_t(r.n));
    std::vector<char> rowUsed(size_t(r.n), 0);
    auto codeAt = [&](int x, int y) { return win[size_t(y - ext.y0) * ext.W() + (x - ext.x0)]; };
    int lastAlpha = -1;
    for (int y = blk.y0; y < blk.y1; ++y) {
      if (!item.Go()) return false;
      // Marks every buffer as stale; the first put of a row clears the buffer again, which gives 0
      // to pixels that the material does not reach.
      std::fill(rowUsed.begin(), rowUsed.end(), 0);
      auto put = [&](int a, int x, uint8_t v) {
        std::vector<uint8_t>& row = rows[size_t(a)];
        if (!rowUsed[size_t(a)]) row.assign(size_t(blk.W()), 0), rowUsed[size_t(a)] = 1;
        row[size_t(x - blk.x0)] = v;
        lastAlpha = a;
      };
      for (int x = blk.x0; x < blk.x1; ++x) {
        const uint16_t code = codeAt(x, y);
        if ((code >> 8) == 0) continue;  // the invalid land type has no material
        int32_t rad = R, own = 0;
        if (!info.Radius(code, own)) return false;
        // The smaller of the two radii counts, so 3 against a limit of 8 gives 3. A radius of -1
        // sets no limit of its own and leaves R.
        if (own != -1 && own < rad) rad = own;
        const int selfAlpha = info.alphaOfKey[Alpha_TypeKey(code)];
        // Without blending the pixel belongs wholly to its own material, and its neighbours need
        // not be read.
        if (rad == 0) {
          if (selfAlpha < 0 || selfAlpha >= r.n)
            return FailW(selfAlpha < 0 ? "invalid alpha layer ID" : "Invalid MapID in main loop");
          put(selfAlpha, x, 255);
          continue;
        }
        int32_t total = 0;
        touched.clear();
        // An alpha index enters touched at its first hit, so each map is listed once per pixel
        // however many neighbours use it.
        auto hit = [&](int a) {
          if (hits[size_t(a)]++ == 0) touched.push_back(a);
          ++total;
        };
        for (int ny = std::max(y - rad, 0); ny <= std::min(y + rad, r.H - 1); ++ny)
          for (int nx = std::max(x - rad, 0); nx <= std::min(x + rad, r.W - 1); ++nx) {
            const uint16_t nc = codeAt(nx, ny);
            if ((nc >> 8) == 0) continue;
            int32_t nr = 0;
            if (!info.Radius(nc, nr)) return false;
            // A neighbour counts if its own radius reaches back to this pixel, measured as the
            // larger of the two offsets. With radius 2 a neighbour at offset (2, 2) counts and one
            // at (3, 1) does not. A type with a small radius thus bleeds little into others, even
            // where they have a large one.
            if (nr != -1 && nr < std::max(std::abs(nx - x), std::abs(ny - y))) continue;
            const int a = info.alphaOfKey[Alpha_TypeKey(nc)];
            if (a < 0 || a >= r.n) return FailW("invalid alpha index in LandTypeAlphaIDBuf");
            hit(a);
          }
        // The pixel itself is in its window at distance 0, so this is reached just for a radius
        // below -1, where the window is empty. The pixel then goes wholly to its own material.
        if (total == 0) {
          CLandType* lt = nullptr;
          calc_AM_GetLandType(code, &lt);
          ReportErrorF(
              "calc_Alpha_GenMaps warning:\r\n - no hits in LandTypeHitBuf\r\n - i/j = %d/%d\r\n - MaxRadAA = "
              "%d\r\nTempRadAA = %d\r\nLT0 = %s",
              x, y, R, rad, lt ? lt->m_Name.c_str() : "");
          if (selfAlpha < 0 || selfAlpha >= r.n) return FailW("invalid alpha layer ID");
          hit(selfAlpha);
        }
        for (int a : touched) {
          // The weight is the material's share of the hits, scaled to 255. Of 9 hits, 6 and 3 give
          // 170 and 85. Fractions are cut off, so 5 and 4 give 141 and 113, and the weights of a
          // pixel may add up to slightly less than 255.
          put(a, x, uint8_t(std::min(255.0, double(hits[size_t(a)]) * 255.0 / double(total))));
          // Resetting the touched entries alone costs less than clearing all n for every pixel.
          hits[size_t(a)] = 0;
        }
      }
      // Rows of maps without a hit stay as made: 0.
      for (int a = 0; a < r.n; ++a) {
        if (!rowUsed[size_t(a)]) continue;
        const std::vector<uint8_t>& row = rows[size_t(a)];
        // Writes the finished row as one span. Blocks do not overlap, so no two workers write the
        // same pixel.
        if (!r.maps[size_t(a)]->ForEachSpan<uint8_t>({blk.x0, y, blk.W(), 1}, [&](int x, int, uint8_t* p, int n) {
              std::memcpy(p, &row[size_t(x - blk.x0)], size_t(n));
            }))
          return FailW("GetPixel failed for AlphaMap");
      }
      item.ThrottleUnits(blk.W(), kThrottleK);
    }
    // Stays -1 when the block has no pixel with a valid land type; its grid pixel then keeps the
    // value painted at the start.
    if (lastAlpha >= 0) {
      static constexpr uint8_t kDone[4] = {37, 27, 17, 7};
      paint(b.bx, b.by, kDone[lastAlpha % 4]);
    }
    return true;
  });
  // An abort and a failed block look alike to the caller, which stops in both cases.
  return end == EPoolEnd::kDone ? EWalk::Done : EWalk::Stopped;
}

// Step 11: "Alpha.Images" in the project settings.
void WriteImageSettings(SAlphaRun& r, const CVarList* mtls) {
  // Both counts are n because each image holds exactly one layer.
  r.group->SetSetting("Alpha.ImageCount", int32_t(r.n));
  r.group->SetSetting("Alpha.LayerCount", int32_t(r.n));
  std::lock_guard<std::recursive_mutex> lock(r.group->GetGroupLock());
  CVarList* settings = r.group->GetSettingsList();
  CVarList* images = nullptr;
  if (!settings || !settings->GetOrCreateDataEx(VarID_varlist, "Alpha.Images", &images) || !images) {
    FailW("Cannot create alpha map settings list");
    return;
  }
  // Entries of an earlier run go first, since it may have had more images than this one.
  images->DeleteAll();
  for (int k = 1; k <= r.n; ++k) {
    CVarList* image = nullptr;
    CVarList* layer = nullptr;
    // These names take no zero padding, whatever padding the map names have.
    if (!images->CreateData(VarID_varlist, StrFormat("Alpha_%d", k).c_str(), &image) || !image ||
        !image->CreateData(VarID_varlist, "Layer 1", &layer) || !layer) {
      FailW("Cannot create alpha map settings list");
      return;
    }
    const std::string& mtlName = r.mtlNames[size_t(k - 1)];
    layer->SetValueA("LayerColour", std::string("greyscale"));
    layer->SetValueA("MtlName", mtlName);
    const CVarList* mtl = mtls->FindData<CVarList>(mtlName);
    std::string file;
    // The survey stores either file just when the material has one, so a missing value is normal
    // and leaves the layer without it.
    if (mtl && mtl->GetValueA("TexFile", file)) layer->SetValueA("TexFile", file);
    if (mtl && mtl->GetValueA("NormFile", file)) layer->SetValueA("NormFile", file);
  }
}

// Step 14: the XML description, one element per line.
bool WriteAlphaXml(const SAlphaRun& r, const CVarList* alphas, const CVarList* mtls) {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<AlphaData>\n";
  text += StrFormat("\t<nImages>%d</nImages>\n", r.n);
  text += StrFormat("\t<nLayers>%d</nLayers>\n", r.n);
  text += StrFormat("\t<LayersPerImage>%d</LayersPerImage>\n", 1);
  text += StrFormat("\t<ImageFileExt>%s</ImageFileExt>\n", "bmp");
  text += StrFormat("\t<Width>%d</Width>\n", r.W);
  text += StrFormat("\t<Height>%d</Height>\n", r.H);
  text += StrFormat("\t<HiResRatio>%d</HiResRatio>\n", 1);
  if (r.mosaic) {
    text += "\t<MosaicImages>true</MosaicImages>\n";
    text += StrFormat("\t<MosaicTileSize>%d</MosaicTileSize>\n", r.tileSize);
  } else {
    text += "\t<MosaicImages>false</MosaicImages>\n";
  }
  text += "\t<ImageList>\n";
  for (int k = 1; k <= r.n; ++k) {
    // Relative to the XML file's folder, and has to match the export paths built in
    // calc_Alpha_GenMaps. For base Land and image 2 it is Land_Alpha2/Alpha2.mmf or
    // Land_Alpha2.bmp.
    const std::string file = r.mosaic ? StrFormat("%s_Alpha%d/Alpha%d.mmf", r.base.c_str(), k, k)
                                      : StrFormat("%s_Alpha%d.%s", r.base.c_str(), k, "bmp");
    text += "\t\t<Image>\n";
    text += "\t\t\t<FileName>\"" + Alpha_XmlText(file) + "\"</FileName>\n";
    text += "\t\t\t<LayerList>\n\t\t\t\t<Layer>\n\t\t\t\t\t<LayerColour>white</LayerColour>\n\t\t\t\t\t<TexList>\n";
    const CVarList* image = EntryAt(alphas, k - 1);
    for (int i = 0; image && i < image->GetCount(); ++i) {
      const CVarList* mtl = mtls->FindData<CVarList>(image->At(i)->GetName());
      std::string tex;
      // A material without a texture adds no element, so the texture list of an image can be
      // empty.
      if (mtl && mtl->GetValueA("TexFile", tex))
        text += "\t\t\t\t\t\t<TextureFile>\"" + Alpha_XmlText(tex) + "\"</TextureFile>\n";
    }
    text += "\t\t\t\t\t</TexList>\n\t\t\t\t</Layer>\n\t\t\t</LayerList>\n\t\t</Image>\n";
  }
  text += "\t</ImageList>\n</AlphaData>\n";
  // Binary mode keeps the line ends as single newlines on every platform.
  FILE* f = std::fopen(r.fileName.c_str(), "wb");
  const bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Closing writes out what is still buffered, so a full disk may show up here first; a failure
  // counts as a failed file.
  if (f && std::fclose(f) != 0) return FailW("Cannot create text file");
  return ok ? true : FailW("Cannot create text file");
}

}  // namespace

bool calc_Alpha_GenMaps() {
  CCalcRun run("calc_Alpha_GenMaps", CCalcRun::kSepOld);
  WriteLogStr("Generating alpha maps");
  SAlphaRun r;
  if (!run.FetchGroup(nullptr)) return FailM("cannot get group handle");
  r.group = run.Group();
  if (!GetMap("AM", &r.am) || !r.am || !r.am->IsInitAs(MAPTYPE_AM)) return FailM("Attributes map is not initialised");
  const CVarList* types = FindWorkingList(r.group, "Alpha.TypeList");
  if (!types) return FailM("TypeList not found");
  const CVarList* mtls = FindWorkingList(r.group, "Alpha.MtlList");
  if (!mtls) return FailM("TexList not found");
  const CVarList* alphas = FindWorkingList(r.group, "Alpha.AlphaList");
  if (!alphas) return FailM("AlphaList not found");

  r.W = r.am->GetWidth();
  r.H = r.am->GetHeight();
  // The output takes the form of the attributes map by default; the project settings read below
  // may choose another.
  r.mosaic = r.am->GetMosaicFlag();
  r.tileSize = r.mosaic ? r.am->GetMosaicTileSize() : 1;
  {
    std::lock_guard<std::recursive_mutex> lock(r.group->GetGroupLock());
    const CVarList* work = r.group->GetGroupVarList();
    r.exportFlag = work->ValueOr<bool>("Alpha.ExportFlag", false);
    if (r.exportFlag) r.fileName = work->ValueOr<std::string>("Alpha.FileName", "");
  }
  bool flag = false;
  int32_t value = 0;
  if (r.group->GroupSettingExists("Alpha.MosaicFlag") && r.group->GetSetting("Alpha.MosaicFlag", flag)) r.mosaic = flag;
  if (r.mosaic && r.group->GroupSettingExists("Alpha.TileSize") && r.group->GetSetting("Alpha.TileSize", value))
    r.tileSize = value;
  r.maxRadius = 8;
  if (r.group->GroupSettingExists("Alpha.MaxRadiusAA") && r.group->GetSetting("Alpha.MaxRadiusAA", value))
    r.maxRadius = value;
  // A negative setting is taken as 0, which means hard edges between materials.
  r.maxRadius = std::max(r.maxRadius, 0);
  if (r.exportFlag) {
    r.folder = GetDir(r.fileName);
    r.base = StripExt(StripDir(r.fileName));
    if (!r.folder.empty()) CreateDir(r.folder);
  }
  r.n = alphas->GetCount();
  // The walk and the block count divide by the tile side, so it must not be 0.
  r.tileSize = std::max(r.tileSize, 1);
  for (int k = 0; k < r.n; ++k) {
    const CVarList* image = EntryAt(alphas, k);
    // An image without an entry gets an empty name, so that positions still match the image
    // numbers.
    r.mtlNames.push_back(image && image->GetCount() > 0 ? image->At(0)->GetName() : std::string());
  }

  r.format = GetFormatByExt(nullptr, MAPTYPE_BYTE, "bmp");
  if (!r.format) return FailM("Cannot find file format");
  int32_t padding = 0;
  if (CSettingsTree* tree = GetSettingsTree()) {
    if (!tree->GetAppValue(kPaddingPath, VarID_int, &padding)) {
      padding = 0;
      // Writes the default back, so the setting exists for later runs and can be edited.
      tree->SetAppValueT(kPaddingPath, padding);
    }
  }
  if (!MakeAlphaMaps(r, padding)) return false;
  SCodeInfo info;
  if (!FillAlphaIDs(types, mtls, info)) return false;

  // The same side d sizes the progress grid and cuts the blocks, so a block's index is its grid
  // pixel.
  const int d = Alpha_BlockSide(r.W, r.mosaic, r.tileSize);
  const int gx = (r.W + d - 1) / d, gy = (r.H + d - 1) / d;
  CMapWrap* grid = run.ProgressGrid(gx, gy, MAPTYPE_BYTE, false);
  if (!grid) return FailW("cannot create progress map");
  if (!run.TakeBusy(r.am, nullptr)) return FailW("Attributes map is busy");
  run.OpenProgressGrid("Creating alpha maps", 1, true, true);
  if (ICalcContext* ctx = run.Context()) ctx->AddCalcStage("Generate alpha maps");
  run.BeginUnits(int64_t(gx) * gy, ECalcPoll::Report);
  const EWalk walk = WalkAlpha(run, r, info, grid, d);
  if (r.am->GetMosaicFlag()) r.am->SaveMosaic(false);
  run.ReleaseBusy(r.am);
  if (ICalcContext* ctx = run.Context()) ctx->AdvanceCalcStage();
  // Leaves before the maps are marked modified or ready and before anything is exported; the
  // attributes map has already been released.
  if (walk != EWalk::Done) return false;

  WriteImageSettings(r, mtls);
  for (int k = 1; k <= r.n; ++k) {
    CMapWrap* map = r.maps[size_t(k - 1)];
    if (r.exportFlag) {
      if (r.mosaic) {
        // Each exported mosaic gets a folder of its own, numbered from 1 and without padding.
        const std::string master = StrFormat("%s/%s_Alpha%d/Alpha%d.mmf", r.folder.c_str(), r.base.c_str(), k, k);
        if (!r.group->ExportMosaic(map, master.c_str(), map->GetFormat(), StrFormat("Alpha%d", k).c_str(),
                                   map->GetMosaicTileSize(), r.W, r.H))
          return FailW("Failed to export mosaic");
      } else {
        const std::string path = StrFormat("%s/%s_Alpha%d.%s", r.folder.c_str(), r.base.c_str(), k, "bmp");
        if (!r.group->ExportMap(map, path.c_str(), r.format, r.W, r.H)) return FailW("Failed to export image file");
      }
    }
    // Flat maps exist in memory only at this point, so the saved mark is taken off; a mosaic's
    // mark is left as it is.
    if (!map->GetMosaicFlag()) map->SetMapFlag(MAPFLAG_IsSaved, false);
    map->SetMapFlag(MAPFLAG_IsModified, true);
    map->SetMapFlag(MAPFLAG_IsReady, true);
  }
  r.group->SetOpFlag("GenAlpha", true);
  // A project that has no path yet is not saved.
  if (r.group->HasProjectPath()) r.group->SaveAll(false);
  // Comes after the exports, so the description is written once the images it names are there. If
  // it fails, the maps remain in the project, already marked ready.
  if (r.exportFlag && !WriteAlphaXml(r, alphas, mtls)) return false;
  run.RecordRunTime("Alpha.GenMap");
  if (r.n > 0) {
    CHostUiCall ui;
    // Shows the map of the material with the largest coverage, as the lists are in that order.
    if (ui.View().HasView()) ui.View().ShowMap(r.maps[0]->GetMapName(), false, false);
  }
  return true;
}

bool RegisterAlphaCalcSteps() {
  bool ok = RegisterCalcStep(kJobAlphaLayerList, [](CMapGroup&) { return calc_Alpha_GenLayerList(); });
  // The registration stands before ok in the condition, so the second step is registered even if
  // the first was refused.
  return RegisterCalcStep(kJobAlphaMaps, [](CMapGroup&) { return calc_Alpha_GenMaps(); }) && ok;
}

}  // namespace vorn
