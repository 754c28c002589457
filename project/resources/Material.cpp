/*
 * Turns a stack of texture layers into one colour or bump vector per map pixel, and reads, writes
 * and copies the settings behind it. A lookup walks the layers, loads an enabled layer's image
 * when it is needed, lets ChooseSample decide how the asked resolution maps onto that image, and
 * blends the samples by weight. The strata image differs: GetStrataCol does not load it, so
 * LoadTextures has to run first. The enable flags are shared state; a failed texture or strata
 * load clears them, so the lookups go on without that image.
 */
#include "project/resources/Material.h"

#include <algorithm>
#include <cmath>

#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "maps/MapCopy.h"
#include "maps/MapWrap.h"
#include "project/MapFileHelpers.h"
#include "project/resources/ResourceLibrary.h"
#include "project/resources/ResourceUtil.h"

namespace vorn {

namespace {

// Atomic, so that the loader can be exchanged while other threads load images. Null stands for the
// project's own loader, which GetMaterialImageLoader then supplies.
std::atomic<MapFileLoader> g_imageLoader{nullptr};

// Bilinear sample of an image (RGB or normal) through the map layer's
// interpolation; the first three bytes of the pixel.
// A point that is not a finite pixel coordinate (a zero resolution, an
// altitude that is not a number) is refused before it reaches the
// interpolation's integer arithmetic.
bool SampleBilinear(CMapWrap* map, double x, double y, uint8_t out[3]) {
  constexpr double kLimit = 2147483647.0;
  // Written as a negation because a comparison with NaN is false: NaN, infinity and coordinates
  // beyond the int range all end here. The stretch case relies on it, as a resolution of 0 gives a
  // divisor of 0.
  if (!(std::fabs(x) < kLimit && std::fabs(y) < kLimit)) return false;
  uint8_t px[4] = {0, 0, 0, 0};
  if (!map || !LinInterp(*map, x, y, px)) return false;
  std::copy(px, px + 3, out);
  return true;
}

// The sampling cases shared by the texture and bump lookups.
enum class Sample { Skip, Exact1x, Stretch, Exact, Compress, HiResStretch, HiRes };
// One text per failing case, so that texture and bump lookups share the sampling code but report
// under their own names. The two tables below are filled by position and must keep this order.
struct SSampleMessages {
  const char* invalidScale;
  const char* exact1x;
  const char* stretch;
  const char* exact;
  const char* compress;
  const char* hiResStretch;
  const char* hiRes;
};
const SSampleMessages kTexMessages = {
    "CMaterial::GetTexCol error:\r\n - invalid scale",
    "CMaterial::GetTexCol error:\r\n - cannot get texture colour (exact case, 1x res)",
    "CMaterial::GetTexCol error:\r\n - error lin-interpolating pixel (stretch case)",
    "CMaterial::GetTexCol error:\r\n - cannot get texture colour (exact case)",
    "CMaterial::GetTexCol error:\r\n - error lin-interpolating pixel (compress case)",
    "CMaterial::GetTexCol error:\r\n - error lin-interpolating pixel (hi-res stretch case)",
    "CMaterial::GetTexCol error:\r\n - cannot get texture colour (hi-res case)"};
const SSampleMessages kBumpMessages = {
    "CMaterial::GetBumpCol error:\r\n - invalid scale",
    "CMaterial::GetBumpCol error:\r\n - cannot get bump vector (exact case, 1x res)",
    "CMaterial::GetBumpCol error:\r\n - error lin-interpolating pixel (stretch case)",
    "CMaterial::GetBumpCol error:\r\n - cannot get bump vector (exact case)",
    "CMaterial::GetBumpCol error:\r\n - error lin-interpolating pixel (compress case)",
    "CMaterial::GetBumpCol error:\r\n - error lin-interpolating pixel (hi-res stretch case)",
    "CMaterial::GetBumpCol error:\r\n - cannot get bump vector (hi-res case)"};

// An m_MaxRes below 1 means no upper bound. With m_MinRes 2 and m_MaxRes 0, resolutions 2 and 500
// pass and 1 does not; with m_MaxRes 8, 500 fails as well.
bool InResWindow(const CTexLayer& layer, int res) {
  return res >= layer.m_MinRes && (res <= layer.m_MaxRes || layer.m_MaxRes < 1);
}

// Which case applies to layer resolution L asked at resolution R, and the
// divisor of a bilinear case.
Sample ChooseSample(const CTexLayer& layer, int R, double& div) {
  // L is not 0 here, SampleLayer having refused that. Without m_UseTexRes the image is scaled to
  // the resolution asked: L = 2 at R = 8 gives div 4, so x = 20 reads image column 5, while L = -4
  // at R = 2 gives div 8 and reads column 2.5. With m_UseTexRes a negative L divides by |L|
  // whatever R is, and a positive L takes the pixel at x, y unscaled.
  const int L = layer.m_LayerRes;
  if (!layer.m_UseTexRes) {
    // Read in the same way as Exact; kept apart for its own message.
    if (R == 1 && L == 1) return Sample::Exact1x;
    if (L < 0) {
      div = static_cast<double>(std::abs(L)) * R;
      return Sample::Stretch;
    }
    if (R == L) return Sample::Exact;
    if (R > L) {
      div = static_cast<double>(R) / L;
      return Sample::Compress;
    }
    return Sample::Skip;
  }
  if (R < 1) return Sample::Skip;
  if (L < 0) {
    div = std::abs(L);
    return Sample::HiResStretch;
  }
  if (R >= L) return Sample::HiRes;
  return Sample::Skip;
}

// Reads the value of one case; false with the case's message.
bool ReadSample(CMapWrap* image, Sample s, double div, int x, int y, uint8_t v[3], const SSampleMessages& msg) {
  const char* failure = nullptr;
  bool ok = false;
  // The exact cases hand x and y to the image as they are. The bilinear ones divide in double, so
  // the fraction survives for the interpolation: x = 5 with div 2 samples at 2.5. Skip leaves v
  // unset and still gives true, so SampleLayer sorts it out beforehand.
  switch (s) {
    case Sample::Exact1x:
    case Sample::Exact:
    case Sample::HiRes: {
      uint8_t px[4] = {0, 0, 0, 0};
      ok = image->GetPixel(x, y, px);
      std::copy(px, px + 3, v);
      failure = s == Sample::Exact1x ? msg.exact1x : s == Sample::Exact ? msg.exact : msg.hiRes;
      break;
    }
    case Sample::Stretch:
    case Sample::Compress:
    case Sample::HiResStretch:
      ok = SampleBilinear(image, x / div, y / div, v);
      failure = s == Sample::Stretch ? msg.stretch : s == Sample::Compress ? msg.compress : msg.hiResStretch;
      break;
    case Sample::Skip: return true;
  }
  if (!ok) ReportError(failure);
  return ok;
}

// One layer's value at (x, y) asked at resolution res: 1 sampled into v,
// 0 the layer does not apply there, -1 failed (reported).
int SampleLayer(const CTexLayer& layer, CMapWrap* image, int x, int y, int res, uint8_t v[3],
                const SSampleMessages& msg) {
  // Tested before the window, so a layer resolution of 0 is an error even at resolutions the layer
  // would not serve. It also keeps a zero divisor out of the compress case.
  if (layer.m_LayerRes == 0) {
    ReportError(msg.invalidScale);
    return -1;
  }
  if (!InResWindow(layer, res)) return 0;
  double div = 1.0;
  const Sample s = ChooseSample(layer, res, div);
  if (s == Sample::Skip) return 0;
  return ReadSample(image, s, div, x, y, v, msg) ? 1 : -1;
}

}  // namespace

void SetMaterialImageLoader(MapFileLoader loader) { g_imageLoader.store(loader); }
MapFileLoader GetMaterialImageLoader() {
  if (MapFileLoader loader = g_imageLoader.load()) return loader;
  // LoadMapFromFile takes a C string, so its type does not fit MapFileLoader. This lambda adapts
  // it and, capturing nothing, converts to a plain function pointer.
  return [](const std::string& path, CMapWrap* map, int mapType, float horizScale, bool wrap, bool progress) {
    return LoadMapFromFile(path.c_str(), map, mapType, horizScale, wrap, progress);
  };
}

// The temporary CRoleCall lives to the end of the statement, so the editor stays pinned while its
// modal dialog runs.
bool CMaterial::EditUI() { return CRoleCall<IMaterialEditor>()->EditMaterial(this); }

// Defined here, where CMapWrap is a complete type; the header just declares it, and a unique_ptr
// cannot destroy an incomplete type.
CMaterial::CMaterial() = default;
CMaterial::~CMaterial() { FreeLayers(); }

bool CMaterial::GetTexturePath(std::string& out) {
  out = ResGetClimatesFolder();
  return true;
}

std::string CMaterial::ImagePath(const std::string& name) {
  const std::string n = ResToSlashes(name);
  if (IsAbsolutePath(n)) return n;
  return ResJoin(ResGetClimatesFolder(), n);
}

// A bad index or a null ppLayer gives false in silence; an empty slot is reported, since AddLayer
// leaves none. *ppLayer is written on success alone, and the layer stays the material's property.
bool CMaterial::GetLayer(int index, CTexLayer** ppLayer) const {
  if (!ppLayer || index < 0 || index >= GetLayerCount()) return false;
  CTexLayer* layer = m_Layers[index].get();
  if (!layer) {
    ReportError("CMaterial::GetLayer error:\r\n - cannot get layer");
    return false;
  }
  *ppLayer = layer;
  return true;
}

// The vector holds pointers, so a returned layer keeps its address while later ones are added. It
// is valid until FreeLayers.
CTexLayer* CMaterial::AddLayer() {
  m_Layers.push_back(std::make_unique<CTexLayer>());
  m_Layers.back()->m_Parent = this;
  return m_Layers.back().get();
}

// No lookup may be running here, since sampling holds no lock on what is destroyed. The strata
// flag falls before the image goes, so a later GetStrataCol finds no image rather than a dead one.
void CMaterial::FreeLayers() {
  m_Layers.clear();
  std::lock_guard<std::recursive_mutex> guard(m_StrataLock);
  m_StrataLoaded.store(false, std::memory_order_release);
  m_Strata.reset();
}

// Keeps the layers and m_StrataEnabled, so a later LoadTextures brings the strata image back. As
// with FreeLayers, no lookup may be running.
void CMaterial::UnloadTextures() {
  for (auto& layer : m_Layers)
    if (layer) layer->FreeImages();
  std::lock_guard<std::recursive_mutex> guard(m_StrataLock);
  m_StrataLoaded.store(false, std::memory_order_release);
  m_Strata.reset();
}

namespace {
using MT = CMaterial;
}  // namespace

// Made on first use, so that no other unit's start-up sees it unmade.
FieldTable<CMaterial> MaterialFields() {
  // The labels are the editor's (a row without one shows none).
  static const SField<MT> kMaterialFields[] = {
      {.key = "MaterialName", .member = &MT::m_Name, .def = "", .label = "Name:"},
      {.key = "FileName", .member = &MT::m_FileName, .def = "", .flags = kFieldNotInFile, .label = "File name:"},
      {.key = "ColMod.Enabled", .member = &MT::m_ColModEnabled, .def = false, .label = "Enable colour balancing"},
      {"ColMod.r", &MT::m_ColModR, 1.0f},
      {"ColMod.g", &MT::m_ColModG, 1.0f},
      {"ColMod.b", &MT::m_ColModB, 1.0f},
      // The material file has no intensity.
      {"ColMod.I", &MT::m_ColModI, 1.0f, kFieldNotInFile},
      {.key = "Strata.Enabled", .member = &MT::m_StrataEnabled, .def = false, .label = "Enable strata overlay"},
      {.key = "Strata.FileName", .member = &MT::m_StrataFileName, .def = "", .label = "File:"},
      {.key = "Strata.VertScale", .member = &MT::m_StrataVertScale, .def = 1.0f, .label = "Scale:"},
      {.key = "Strata.Strength", .member = &MT::m_StrataStrength, .def = 1.0f, .label = "Strength:"},
      {.key = "SpecLM.Strength", .member = &MT::m_SpecStrength, .def = 0.2f, .label = "Specular strength:"},
      {.key = "BumpMap.Enabled", .member = &MT::m_BumpEnabled, .def = false, .label = "Enable bump-mapping"},
      {.key = "BumpMap.Strength", .member = &MT::m_BumpStrength, .def = 1.0f, .label = "Strength:"},
  };
  return kMaterialFields;
}

// Freeing the target's layers also drops its strata image, which belonged to the old file name. If
// a layer fails to copy, the target is left with the new settings and part of the layers.
bool CMaterial::CopyTo(CMaterial* t) const {
  if (!t) {
    ReportError("CMaterial::CopyTo error:\r\n - invalid handle");
    return false;
  }
  // Without this, FreeLayers below would destroy the very layers that are to be copied.
  if (t == this) return true;
  CopyFields(MaterialFields(), *this, *t);
  t->FreeLayers();
  for (const auto& layer : m_Layers) {
    CTexLayer* copy = t->AddLayer();
    if (!layer || !layer->CopyTo(copy)) {
      ReportError("CMaterial::CopyTexList error:\r\n - cannot copy texture layer");
      return false;
    }
  }
  return true;
}

// ---- file ------------------------------------------------------------------

bool CMaterial::WriteItems(CVarList& items) const {
  // The steps are chained, so after a failure the rest are skipped and layers stays null. On false
  // the list may hold some items already; SaveMaterialFile then writes nothing.
  bool ok = items.AddValueT<std::string>("FileVer", "1.0") && WriteFields(MaterialFields(), *this, items);
  CVarList* layers = nullptr;
  ok = ok && items.CreateData(VarID_varlist, "TextureLayers", &layers);
  if (!ok || !layers) return false;
  for (const auto& layer : m_Layers) {
    CVarList* l = nullptr;
    if (!layer || !layers->CreateData(VarID_varlist, nullptr, &l) || !l) return false;
    if (!WriteFields(TexLayerFields(), *layer, *l)) return false;
  }
  return true;
}

bool CMaterial::ReadItems(const CVarList& items) {
  std::string version;
  // Both version tests come before the first field is set, so a refused file leaves the material
  // as it was.
  if (!items.GetValueA("FileVer", version)) {
    ReportError("CMaterial::LoadMaterialFile error:\r\n - error retrieving climate file version");
    return false;
  }
  if (!EqualNoCase(version, "1.0")) {
    ReportErrorF(
        "CMaterial::LoadMaterialFile error:\r\n - this version of Vorn does not support v%s "
        "material files",
        version.c_str());
    return false;
  }
  ReadFields(MaterialFields(), items, *this);
  const CVarList* layers = items.FindData<CVarList>("TextureLayers");
  // A file without a layer list is valid and adds no layers.
  if (!layers) return true;
  const FieldTable<CTexLayer> fields = TexLayerFields();
  for (CVar* item : *layers) {
    const CVarList* l = item->As<CVarList>();
    if (!l) continue;
    CTexLayer* layer = AddLayer();
    const SFieldsRead read = ReadFields(fields, *l, *layer);
    // The enable flags are derived: an image counts as enabled if the file gave its name and the
    // name is not empty. A layer with a Texture.FileName but no BumpMap.FileName gets its texture
    // on and its bump image off.
    layer->m_TexEnabled.store(read.Has(fields, "Texture.FileName") && !layer->m_TexFileName.empty());
    layer->m_BumpEnabled.store(read.Has(fields, "BumpMap.FileName") && !layer->m_BumpFileName.empty());
  }
  return true;
}

// On false the material is unchanged, m_FileName included, because nothing is assigned before the
// version is accepted. Layers already present stay in front of the file's, so a material that is
// to hold just the file's layers has to be empty beforehand.
bool CMaterial::LoadMaterialFile(const std::string& path) {
  if (path.empty()) {
    ReportError("CMaterial::LoadMaterialFile error:\r\n - invalid file name");
    return false;
  }
  if (!EqualNoCase(GetExt(path), "mat.xml")) {
    ReportError("CMaterial::LoadMaterialFile error:\r\n - invalid file extension");
    return false;
  }
  CVarList file;
  if (!Vornxml_ReadFile(path, &file)) {
    ReportError("CMaterial::LoadMaterialFile error:\r\n - error loading file");
    return false;
  }
  // The root is taken by position, so its name is not checked.
  const CVarList* items = file.GetCount() > 0 ? file.At(0)->As<CVarList>() : nullptr;
  if (!items) {
    ReportError("CMaterial::LoadMaterialFile error:\r\n - error retrieving file data");
    return false;
  }
  if (!ReadItems(*items)) return false;
  m_FileName = path;
  // Kept relative to the climates folder, the form that ImagePath turns back into a full path on
  // saving.
  if (IsAbsolutePath(path)) m_FileName = StripDefaultPath(path, ResGetClimatesFolder());
  return true;
}

bool CMaterial::SaveMaterialFile() {
  CVar root;
  bool ok = root.Create(VarID_varlist, "MaterialInfo");
  CVarList* items = root.As<CVarList>();
  ok = ok && items && WriteItems(*items);
  const std::string path = ImagePath(m_FileName);
  if (!ok || m_FileName.empty() || !Vornxml_WriteFile(path, &root)) {
    ReportError("CMaterial::SaveMaterialFile error:\r\n - call to Vornxml_WriteFile failed");
    return false;
  }
  return true;
}

// ---- images ------------------------------------------------------------------

bool CMaterial::LoadTextures() {
  // A layer whose image cannot be loaded is switched off and the loop goes on; a null layer is the
  // one case that gives false. True therefore does not promise an image for each layer.
  for (auto& layer : m_Layers) {
    if (!layer) {
      ReportError("CMaterial::LoadTextures error:\r\n - invalid layer handle");
      return false;
    }
    if (!layer->m_TexEnabled.load()) continue;
    bool ok = layer->LoadTextures();
    // Success without an initialised image is treated as a failure, so that sampling does not meet
    // such a map.
    if (ok && (!layer->IsTextureLoaded() || !layer->Texture() || !layer->Texture()->IsInit())) ok = false;
    if (!ok) {
      layer->m_TexEnabled.store(false);
      ReportError("CMaterial::LoadTextures warning:\r\n - cannot load texture; disabling");
    }
  }
  if (!m_StrataEnabled.load() || m_StrataLoaded.load(std::memory_order_acquire)) return true;
  if (m_StrataFileName.empty()) {
    m_StrataEnabled.store(false);
    return true;
  }
  std::lock_guard<std::recursive_mutex> guard(m_StrataLock);
  // Checked again under the lock: another thread may have loaded the image, or given up on it,
  // while this one waited. The check before the lock spares later calls the wait.
  if (!m_StrataEnabled.load() || m_StrataLoaded.load(std::memory_order_acquire)) return true;
  auto fresh = std::make_unique<CMapWrap>();
  MapFileLoader loader = GetMaterialImageLoader();
  if (!loader || !loader(ImagePath(m_StrataFileName), fresh.get(), 3, 1.0f, true, false)) {
    // The material is usable without strata, so this switches them off and still gives true.
    m_StrataEnabled.store(false);
    ReportErrorF("CMaterial::GetStrataCol warning\r\n - Strata texture for material '%s' not found at '%s'",
                 m_Name.c_str(), m_StrataFileName.c_str());
    return true;
  }
  m_Strata = std::move(fresh);
  // The pointer is set before this release store, so a thread that reads true with acquire also
  // sees the finished image.
  m_StrataLoaded.store(true, std::memory_order_release);
  return true;
}

// Takes the weighted mean of the additive layers and multiplies it by the plain mean of the
// modulating ones. Without colour balancing, additive values 100 (weight 1) and 200 (weight 3)
// give 700 / 4 = 175; a modulating value 0 of weight 0.5 is a factor of 0.5 and brings that to
// about 87. After a failure *out is black.
bool CMaterial::GetTexCol(int x, int y, int res, ColourRGB* out) {
  if (out) *out = ColourRGB{0, 0, 0};
  if (m_Layers.empty() || !out) return false;
  float S[3] = {0, 0, 0}, M[3] = {0, 0, 0};
  float W = 0.0f;
  int N = 0, used = 0;
  for (auto& layer : m_Layers) {
    if (!layer) {
      ReportError("CMaterial::GetTexCol error:\r\n - invalid layer handle");
      return false;
    }
    if (!layer->m_TexEnabled.load()) continue;
    if (!layer->LoadTextures()) {
      ReportError("CMaterial::GetTexCol warning:\r\n - cannot load texture; disabling");
      layer->m_TexEnabled.store(false);
      continue;
    }
    if (!layer->IsTextureLoaded() || !layer->Texture() || !layer->Texture()->IsInit()) {
      layer->m_TexEnabled.store(false);
      continue;
    }
    uint8_t v[3];
    const int sampled = SampleLayer(*layer, layer->Texture(), x, y, res, v, kTexMessages);
    // A loaded image that cannot be read fails the whole lookup, whereas a layer that does not
    // apply at this resolution is passed over.
    if (sampled < 0) return false;
    if (sampled == 0) continue;
    ++used;
    const float w = layer->m_TexWeight;
    const float mod[3] = {layer->m_ColModR * layer->m_ColModI, layer->m_ColModG * layer->m_ColModI,
                          layer->m_ColModB * layer->m_ColModI};
    if (layer->m_BlendMode == TEXBLEND_ADD) {
      for (int c = 0; c < 3; ++c) {
        S[c] += static_cast<float>(v[c]) * w / 255.0f;
        if (layer->m_ColModEnabled) S[c] *= mod[c];
      }
      W += w;
    } else if (layer->m_BlendMode == TEXBLEND_MOD) {
      for (int c = 0; c < 3; ++c) {
        // Weight 0 gives the factor 1 and leaves the colour alone; weight 1 gives the sample
        // itself, 51 becoming 0.2.
        M[c] += (1.0f - w) + (static_cast<float>(v[c]) / 255.0f) * w;
        if (layer->m_ColModEnabled) M[c] *= mod[c];
      }
      ++N;
    } else {
      ReportError("CMaterial::GetTexCol error:\r\n - unsupported blend mode");
      return false;
    }
  }
  if (used == 0) {
    ReportErrorF(
        "CMaterial::GetTexCol error:\r\n - material '%s' doesn't have a sufficiently low-res "
        "texture",
        m_Name.c_str());
    return false;
  }
  // Modulating layers add nothing to W, so a material with them alone ends here, as do additive
  // weights that sum to 0. The division below needs this test.
  if (W == 0.0f) {
    ReportErrorF("CMaterial::GetTexCol error:\r\n - colour sum is zero for material '%s'", m_Name.c_str());
    return false;
  }
  const float matMod[3] = {m_ColModR * m_ColModI, m_ColModG * m_ColModI, m_ColModB * m_ColModI};
  uint8_t rgb[3];
  for (int c = 0; c < 3; ++c) {
    float col = S[c] / W;
    if (N > 0) col *= M[c] / static_cast<float>(N);
    if (m_ColModEnabled) col *= matMod[c];
    const float scaled = 255.0f * col;
    // The limits are tested before the cast because converting a float that does not fit a byte is
    // undefined. The cast cuts the fraction: 87.5 becomes 87.
    rgb[c] = scaled >= 255.0f ? 255 : scaled <= 0.0f ? 0 : static_cast<uint8_t>(scaled);
  }
  *out = ColourRGB{rgb[0], rgb[1], rgb[2]};
  return true;
}

// Stricter than GetTexCol: an enabled layer without a usable bump image fails the whole lookup. If
// no layer applies, that is no error here and gives the zero vector with true.
bool CMaterial::GetBumpCol(int x, int y, int res, Vector3c* out) {
  if (!m_BumpEnabled || !out) return false;
  float sum[3] = {0, 0, 0};
  float W = 0.0f;
  int used = 0;
  for (auto& layer : m_Layers) {
    if (!layer) {
      ReportError("CMaterial::GetBumpCol error:\r\n - invalid layer handle");
      return false;
    }
    if (!layer->m_BumpEnabled.load()) continue;
    if (!layer->LoadBumpMaps() || !layer->IsBumpLoaded() || !layer->Bump() || !layer->Bump()->IsInit()) {
      ReportError("CMaterial::GetBumpCol error:\r\n - error loading bump-maps");
      return false;
    }
    uint8_t v[3];
    const int sampled = SampleLayer(*layer, layer->Bump(), x, y, res, v, kBumpMessages);
    if (sampled < 0) return false;
    if (sampled == 0) continue;
    ++used;
    // The bytes are signed components: 200 is read as -56.
    for (int c = 0; c < 3; ++c) sum[c] += static_cast<float>(static_cast<int8_t>(v[c])) * layer->m_BumpWeight;
    W += layer->m_BumpWeight;
  }
  if (used > 0 && W > 0.0f) {
    // One factor divides by the weight sum and applies the strength: weights 1 and 3 with strength
    // 2 give 2 / 4 = 0.5. If strength and sum are equal the factor would be 1, so the loop is
    // skipped.
    if (m_BumpStrength != W)
      for (float& s : sum) s *= m_BumpStrength / W;
    *out = Vector3c{static_cast<int8_t>(std::clamp(static_cast<int>(sum[0]), -127, 127)),
                    static_cast<int8_t>(std::clamp(static_cast<int>(sum[1]), -127, 127)),
                    static_cast<int8_t>(std::clamp(static_cast<int>(sum[2]), -127, 127))};
  } else {
    *out = Vector3c{0, 0, 0};
  }
  return true;
}

// Reads column 0 of the strata image at row altitude / vscale: altitude 250 with scale 2 samples
// row 125.
bool CMaterial::GetStrataCol(float altitude, ColourRGB* out) {
  if (!m_StrataEnabled.load() || !out) return false;
  float vscale = m_StrataVertScale.load();
  if (vscale <= 0.0f) {
    vscale = 1.0f;
    // Stored back, so that the setting shows the scale in use.
    m_StrataVertScale.store(vscale);
  }
  uint8_t v[3];
  CMapWrap* strata = m_StrataLoaded.load(std::memory_order_acquire) ? m_Strata.get() : nullptr;
  if (!strata || !SampleBilinear(strata, 0.0, altitude / vscale, v)) {
    ReportError("CMaterial::GetStrataCol error:\r\n - Cannot retrieve strata map pixel");
    // Later calls end at the enable test and do not repeat the message for each pixel.
    m_StrataEnabled.store(false);
    return false;
  }
  *out = ColourRGB{v[0], v[1], v[2]};
  return true;
}

}  // namespace vorn
