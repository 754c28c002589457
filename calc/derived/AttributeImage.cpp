// The attributes map as an RGB picture ("AM-image"): the texture the 3D
// view's attributes brush paints over.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "calc/CalcFrame.h"
#include "calc/derived/AttributeCodes.h"
#include "calc/derived/AttributeMap.h"
#include "core/Report.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"

namespace vorn {

namespace {
// A code whose land type is gone shows magenta, as in the map view.
constexpr uint32_t kUnknownColour = 0xFF00FF;
}  // namespace

bool calc_AM_ConvToImage_GenMap() {
  CCalcRun run("calc_AM_ConvToImage_GenMap");
  WriteLogStr("Converting attributes map to image");
  if (!run.FetchGroup("cannot get group handle")) return false;
  CMapWrap *am = nullptr, *image = nullptr;
  if (!GetMap("AM", &am) || !am) return run.Fail("cannot get attributes map handle");
  if (!am->IsInitAs(MAPTYPE_AM)) return run.Fail("attributes map is not initialised");
  if (!GetOrCreateMap("AM-image", &image) || !image) return run.Fail("cannot create image map");
  if (image->GetBusyFlag()) return run.Fail("Image map is busy");
  const int W = am->GetWidth(), H = am->GetHeight();
  // An image of another kind or size is made again; one that fits is reused.
  if (image->IsInit() && !(image->IsInitAs(MAPTYPE_RGB) && image->GetWidth() == W && image->GetHeight() == H))
    image->FreeMap(false);
  if (!image->IsInit() && !image->InitMap(W, H, MAPTYPE_RGB, am->GetHorizScale(), am->GetWrapFlag()))
    return run.Fail("cannot initialise image map");
  if (!run.TakeBusy(am, "Attributes map is busy")) return false;
  if (!run.TakeBusy(image, "Image map is busy")) return false;
  image->SetMapFlag(MAPFLAG_IsInvalid, true);
  // One colour per code, looked up once.
  std::vector<uint32_t> colours(65536, 0);
  std::vector<uint8_t> known(65536, 0);
  run.BeginUnits(H, ECalcPoll::Abort);
  std::vector<uint8_t> row(size_t(W) * 3);
  bool ok = true;
  for (int y = 0; y < H && ok; ++y) {
    if (!run.Unit()) {
      ok = false;
      break;
    }
    ok = am->ForEachSpan<const uint16_t>({0, y, W, 1}, [&](int x0, int, const uint16_t* p, int n) {
      for (int i = 0; i < n; ++i) {
        const uint16_t code = p[i];
        if (!known[code]) {
          uint32_t c = 0;
          colours[code] = calc_AM_GetPixelColour(code, &c) ? c : kUnknownColour;
          known[code] = 1;
        }
        uint8_t* out = &row[size_t(x0 + i) * 3];
        out[0] = uint8_t(colours[code]), out[1] = uint8_t(colours[code] >> 8), out[2] = uint8_t(colours[code] >> 16);
      }
    });
    ok = ok && image->ForEachSpan<std::byte>({0, y, W, 1}, [&](int x0, int, std::byte* p, int n) {
      std::memcpy(p, &row[size_t(x0) * 3], size_t(n) * 3);
    });
  }
  run.ReleaseBusy(am);
  run.ReleaseBusy(image);
  if (!ok) return run.Aborted() ? false : run.Fail("cannot convert attributes map");
  image->SetMapFlag(MAPFLAG_IsInvalid, false);
  image->SetMapFlag(MAPFLAG_IsReady, true);
  image->SetMapFlag(MAPFLAG_IsModified, true);
  return true;
}

}  // namespace vorn
