// The resources shipped beside the program ("Resources (default)" and the
// index files of "Settings (default)") are made here with the program's own
// writers. The check test makes them again in a temporary folder and
// compares them byte for byte with data/; to write them into the source
// tree after a change, run with VORN_WRITE_DEFAULT_RESOURCES=1:
//   VORN_WRITE_DEFAULT_RESOURCES=1 build/dev/bin/test_project --gtest_filter='DefaultResources.*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "core/FileUtils.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "project/resources/Climate.h"
#include "project/resources/ClimateFile.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "project/resources/ResourceTypes.h"
#include "project/resources/ResourceUtil.h"
#include "project/resources/SchemeFile.h"
#include "project/resources/VegType.h"
#include "support/project/ResourceFixture.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// ---- what ships -----------------------------------------------------------------

struct SMaterialDef {
  // The name serves three times: as the material's own name, as the stem of its .mat.xml file and
  // as the stem of its .bmp texture. Land types refer to a material by this same text, so a rename
  // here must be made in ClimateDefs() too.
  const char* name;
  uint8_t r, g, b;
  float specular;
};
// The order of the rows is the order of the entries in materials.ini.xml, so moving a row changes
// that shipped file.
const SMaterialDef kMaterials[] = {
    {"Sand", 220, 200, 150, 0.25f},   {"Grass", 100, 150, 60, 0.15f}, {"Forest floor", 60, 80, 40, 0.1f},
    {"Rock", 120, 115, 110, 0.3f},    {"Snow", 240, 242, 248, 0.6f},  {"Alpine grass", 110, 140, 70, 0.15f},
    {"Gravel", 150, 140, 125, 0.25f}, {"Salt", 235, 230, 220, 0.45f}, {"Red rock", 160, 95, 60, 0.3f},
    {"Mud", 90, 80, 60, 0.35f},       {"Jungle", 40, 90, 35, 0.1f},   {"Mossy forest", 70, 105, 60, 0.1f}};

// Altitudes in metres; a band is (from, full) for the lower edge and
// (full, to) for the upper edge, 0 when open.
struct SLandTypeDef {
  // Rows are filled by position, so a new member must go in at the same place in each row.
  // Temperate's Beach, for example, has 0, 0 for no lower bound, then 2, 8 for an upper edge that
  // is full up to 2 m and ends at 8 m, then gradient 0, curvature 0 and water 1.5.
  const char* name;
  const char* material;
  uint8_t r, g, b;
  float baseProb;
  float minAlt1, minAlt2;  // both 0: no lower bound
  float maxAlt1, maxAlt2;  // both 0: no upper bound
  float grad, curv, water, salin;
  float noiseAmp, noiseFreq;
  int noiseOct;
};
struct SClimateDef {
  const char* name;
  uint8_t r, g, b;
  int offsetX, offsetY;
  const char* notes;
  std::vector<SLandTypeDef> landTypes;
};

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The order of climates and land types matters, because the writer numbers the random keys in this
// order.
const std::vector<SClimateDef>& ClimateDefs() {
  static const std::vector<SClimateDef> defs = {
      {"Temperate",
       80,
       160,
       80,
       311,
       1207,
       "Coasts of sand, grassland and mixed forest in the lowlands, bare rock on steep slopes "
       "and snow on the high tops.",
       {{"Beach", "Sand", 230, 215, 160, 0.6f, 0, 0, 2, 8, 0, 0, 1.5f, 0, 0, 0, 0},
        {"Grassland", "Grass", 110, 170, 70, 1.0f, 0, 0, 700, 1000, -0.5f, 0, 0, 0, 0.3f, 0.03f, 3},
        {"Forest", "Forest floor", 40, 100, 40, 0.9f, 5, 30, 800, 1100, -0.3f, 0, 0, 0, 0.5f, 0.02f, 4},
        {"Rock", "Rock", 125, 120, 115, 0.1f, 0, 0, 0, 0, 2.0f, 0, 0, 0, 0, 0, 0},
        {"Snow", "Snow", 245, 245, 250, 1.5f, 1400, 1800, 0, 0, -0.5f, 0, 0, 0, 0, 0, 0}}},
      {"Alpine",
       150,
       150,
       170,
       2003,
       419,
       "High valleys of meadow and conifer forest below scree, cliffs and glaciers.",
       {{"Meadow", "Alpine grass", 120, 160, 80, 1.0f, 0, 0, 1800, 2200, -0.5f, 0, 0, 0, 0.3f, 0.03f, 3},
        {"Conifer forest", "Forest floor", 40, 80, 50, 1.0f, 0, 0, 1600, 1900, -0.3f, 0, 0, 0, 0.5f, 0.02f, 4},
        {"Scree", "Gravel", 150, 145, 135, 0.4f, 1500, 1900, 0, 0, 1.0f, 0.5f, 0, 0, 0, 0, 0},
        {"Cliff", "Rock", 100, 95, 90, 0.0f, 0, 0, 0, 0, 3.0f, 0, 0, 0, 0, 0, 0},
        {"Glacier", "Snow", 235, 240, 250, 1.5f, 2400, 2800, 0, 0, -0.5f, 0, 0, 0, 0, 0, 0}}},
      {"Desert",
       220,
       190,
       120,
       977,
       3131,
       "Sand dunes and gravel plains, salt flats in the basins, red rock on the slopes and green "
       "oases by the water.",
       {{"Dunes", "Sand", 225, 195, 130, 1.0f, 0, 0, 0, 0, -0.5f, -0.5f, 0, 0, 0.4f, 0.02f, 3},
        {"Gravel plain", "Gravel", 180, 150, 110, 0.9f, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0.01f, 4},
        {"Salt flat", "Salt", 240, 235, 225, 0.2f, 0, 0, 20, 60, -1.0f, 0, 0.5f, 2.0f, 0, 0, 0},
        {"Rock outcrop", "Red rock", 170, 100, 60, 0.1f, 0, 0, 0, 0, 2.0f, 0, 0, 0, 0, 0, 0},
        {"Oasis", "Grass", 90, 150, 60, -0.5f, 0, 0, 0, 0, 0, 0, 3.0f, 0, 0, 0, 0}}},
      {"Tropical",
       30,
       140,
       60,
       1559,
       2711,
       "Beaches and mangrove swamps on the coast, rainforest inland, cloud forest on the "
       "mountains and rock on the steepest slopes.",
       {{"Beach", "Sand", 230, 215, 160, 0.6f, 0, 0, 2, 6, 0, 0, 1.5f, 0, 0, 0, 0},
        {"Mangrove", "Mud", 70, 90, 50, 0.2f, 0, 0, 1, 4, -1.0f, 0, 2.0f, 1.0f, 0, 0, 0},
        {"Rainforest", "Jungle", 20, 110, 40, 1.0f, 0, 0, 1200, 1600, -0.3f, 0, 0, 0, 0.4f, 0.02f, 4},
        {"Cloud forest", "Mossy forest", 60, 120, 80, 1.0f, 1000, 1400, 0, 0, -0.3f, 0, 0, 0, 0.3f, 0.03f, 3},
        {"Rock", "Rock", 120, 110, 100, 0.1f, 0, 0, 0, 0, 2.5f, 0, 0, 0, 0, 0, 0}}}};
  return defs;
}

std::string MaterialFile(const char* name) { return std::string("Materials/") + name + ".mat.xml"; }
std::string TextureFile(const char* name) { return std::string("Textures/") + name + ".bmp"; }

// An 8 x 8 24-bit image of one colour (bottom-up rows of blue, green, red).
std::string SolidBmp(uint8_t r, uint8_t g, uint8_t b) {
  // A BMP row must fill a multiple of 4 bytes. Here 8 * 3 = 24 already does, so no padding is
  // written; another width could need some. The pixel data comes to 24 * 8 = 192 bytes.
  const int n = 8, rowBytes = n * 3, dataSize = rowBytes * n;
  std::string out;
  // BMP numbers are little-endian: u16(0x1234) appends 0x34 and then 0x12, and u32 sends its low
  // half first. Building them from shifts gives the same bytes on any host.
  auto u16 = [&](uint16_t v) { out += char(v & 0xFF), out += char(v >> 8); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  out += "BM";
  // The two headers take 14 + 40 = 54 bytes, so the whole file is 54 + 192 = 246 bytes. The same
  // 54 is written again below as the offset of the pixels.
  u32(54 + dataSize);
  u32(0);
  u32(54);
  u32(40);
  u32(n);
  u32(n);
  u16(1);
  u16(24);
  u32(0);
  u32(dataSize);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  for (int i = 0; i < n * n; ++i) out += char(b), out += char(g), out += char(r);
  return out;
}

// Writes the shipped folders under root: "Resources (default)" and the
// index files of "Settings (default)".
void WriteDefaultResources(const std::string& root) {
  // An application whose resources folder is the one being made, so that
  // the climates list the materials they use.
  CResourceFixture fx;
  // Whatever materials the lists bring in are removed again by the loop below, which deletes entry
  // 0 until none is left. The application then knows just the materials made from kMaterials.
  fx.LoadLists();
  while (fx.Resources().GetMaterialCount() > 0) fx.Resources().DeleteMaterial(0);
  // This has to come before the first save: SaveMaterialFile is given no folder, and m_FileName
  // holds only a path relative to Climates.
  fx.Settings().SetAppValueT<std::string>("Paths.Vorn.Resources", root + "/Resources (default)");
  const std::string climates = root + "/Resources (default)/Climates";
  const std::string settings = root + "/Settings (default)";
  fs::create_directories(climates + "/Textures");
  fs::create_directories(settings);

  CVar materialIndex, climateIndex, vegIndex;
  materialIndex.Create(VarID_varlist, "MaterialList");
  climateIndex.Create(VarID_varlist, "ClimateList");
  vegIndex.Create(VarID_varlist, "VegetationList");

  // Materials are made before the climates and stay in fx.Resources(), since saving a climate
  // draws on them.
  for (const auto& d : kMaterials) {
    CMaterial* mp = nullptr;
    // The ASSERT macros return from the function they stand in, which is why this one returns
    // void.
    ASSERT_TRUE(fx.Resources().CreateMaterial(&mp));
    CMaterial& m = *mp;
    m.m_Name = d.name;
    m.m_FileName = MaterialFile(d.name);
    m.m_SpecStrength = d.specular;
    CTexLayer* layer = m.AddLayer();
    layer->m_TexFileName = TextureFile(d.name);
    layer->m_TexEnabled = true;
    ASSERT_TRUE(m.SaveMaterialFile());
    ASSERT_TRUE(ResWriteFileAtomic(climates + "/" + TextureFile(d.name), SolidBmp(d.r, d.g, d.b)));
    materialIndex.As<CVarList>()->AddValueT<std::string>(nullptr, MaterialFile(d.name));
  }
  // The key runs on across climates and is not reset: Temperate's five land types get 101 to 105,
  // Alpine's 106 to 110. Land types without noise use up a number too. A row added in the middle
  // therefore shifts the keys of those after it, and can change the files of later climates.
  int key = 101;
  for (const auto& c : ClimateDefs()) {
    CClimate climate;
    climate.m_Name = c.name;
    climate.m_AuthorName = "Vorn";
    climate.m_AuthorsNotes = c.notes;
    climate.m_DisplayCol = ColourRGB{c.r, c.g, c.b};
    climate.m_RandOffsetX = c.offsetX;
    climate.m_RandOffsetY = c.offsetY;
    for (const auto& t : c.landTypes) {
      CLandType* lt = climate.AddLandType(t.name);
      ASSERT_NE(lt, nullptr);
      lt->m_MaterialName = t.material;
      lt->m_DisplayCol = ColourRGB{t.r, t.g, t.b};
      lt->m_BaseProb = t.baseProb;
      // One non-zero altitude is enough to set the flag, so a band may start at 0 m. Forest with
      // 5, 30 gets a lower bound, Beach with 0, 0 gets none.
      lt->m_MinAltFlag = t.minAlt1 != 0 || t.minAlt2 != 0;
      lt->m_MinAlt1 = t.minAlt1;
      lt->m_MinAlt2 = t.minAlt2;
      lt->m_MaxAltFlag = t.maxAlt1 != 0 || t.maxAlt2 != 0;
      lt->m_MaxAlt1 = t.maxAlt1;
      lt->m_MaxAlt2 = t.maxAlt2;
      lt->m_Grad = t.grad;
      lt->m_Curv = t.curv;
      lt->m_Water = t.water;
      lt->m_Salin = t.salin;
      lt->m_Noise1Amp = t.noiseAmp;
      lt->m_Noise1Freq = t.noiseFreq;
      lt->m_Noise1Oct = t.noiseOct;
      lt->m_RandKey = key++;
    }
    const std::string file = std::string(c.name) + ".cli.xml";
    ASSERT_TRUE(SaveCLI_XML(climates + "/" + file, &climate));
    // Climates are indexed by bare file name, such as "Alpine.cli.xml", whereas the material
    // entries above carry their "Materials/" folder.
    climateIndex.As<CVarList>()->AddValueT<std::string>(nullptr, file);
  }

  struct SVegDef {
    const char* name;
    const char* species;
    MaskRange alt, grad;
  };
  const SVegDef vegs[] = {
      {"Grassland", "Mixed grasses", {true, true, 0, 1800, 0, 200, 1}, {false, true, 0, 0.8f, 0, 0.2f, 1}},
      {"Conifers", "Pinus sylvestris", {true, true, 100, 1900, 50, 150, 1}, {false, true, 0, 1.2f, 0, 0.3f, 1}}};
  for (const auto& v : vegs) {
    CVegType veg;
    veg.m_TypeName = v.name;
    veg.m_Species = v.species;
    veg.m_AltRange = v.alt;
    veg.m_GradRange = v.grad;
    CVar info;
    info.Create(VarID_varlist, "VegInfo");
    // WriteItems fills the list inside info, and info is then written as the root of the file. It
    // is created afresh for each type, so no items carry over from the one before.
    ASSERT_TRUE(veg.WriteItems(*info.As<CVarList>()));
    const std::string file = std::string(v.name) + ".veg.xml";
    ASSERT_TRUE(Vornxml_WriteFile(root + "/Resources (default)/Vegetation/" + file, &info));
    vegIndex.As<CVarList>()->AddValueT<std::string>(nullptr, file);
  }
  // Files() collects regular files only, so an empty Masks folder would go unnoticed in the
  // comparison. The .keep file gives it something to compare.
  fs::create_directories(root + "/Resources (default)/Masks");
  ASSERT_TRUE(ResWriteFileAtomic(root + "/Resources (default)/Masks/.keep", ""));

  // The indexes are written last because the loops above fill them.
  ASSERT_TRUE(Vornxml_WriteFile(settings + "/materials.ini.xml", &materialIndex));
  ASSERT_TRUE(Vornxml_WriteFile(settings + "/climates.ini.xml", &climateIndex));
  ASSERT_TRUE(Vornxml_WriteFile(settings + "/vegetation.ini.xml", &vegIndex));
  CVarList noSchemes;
  std::string schemes;
  // Each '\n' is widened to "\r\n", so "a\nb" grows from 3 to 4 characters. The list is empty, so
  // the file holds just what FormatSchemesIni gives for no schemes.
  for (char ch : FormatSchemesIni(noSchemes)) schemes += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  ASSERT_TRUE(ResWriteFileAtomic(settings + "/schemes.ini", schemes));
}

// Every file under dir, by path relative to it.
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> files;
  // A missing folder gives an empty map, so it shows up as a difference in size and not as an
  // exception from the iterator.
  if (!fs::exists(dir)) return files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::string text;
    ResReadFile(e.path().string(), text);
    files[fs::relative(e.path(), dir).string()] = text;
  }
  return files;
}

TEST(DefaultResources, ShippedFilesAreWhatTheWritersMake) {
  ASSERT_TRUE(RegisterResourceTypes());
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::string tmp = (fs::temp_directory_path() / ("vorn-defres-" + std::to_string(::getpid()))).string();
  // Files left under the same name would otherwise be counted as made by this run.
  fs::remove_all(tmp);
  WriteDefaultResources(tmp);
  const std::string data = std::string(VORN_SOURCE_DIR) + "/data";
  // Being set is what counts, whatever the value, so even 0 turns writing on. The resources folder
  // is removed first so that files no longer made disappear. The settings folder is not removed;
  // only its four index files are rewritten.
  if (std::getenv("VORN_WRITE_DEFAULT_RESOURCES")) {
    fs::remove_all(data + "/Resources (default)");
    WriteDefaultResources(data);
  }
  auto made = Files(tmp + "/Resources (default)");
  auto shipped = Files(data + "/Resources (default)");
  // The loop below walks the made files only, so a surplus shipped file is caught by this count
  // alone. EXPECT lets the loop still run and name a file that is missing.
  EXPECT_EQ(made.size(), shipped.size());
  for (const auto& [name, text] : made) {
    auto it = shipped.find(name);
    ASSERT_NE(it, shipped.end()) << name;
    EXPECT_EQ(it->second, text) << name;
  }
  // These four are compared by name and not by listing the folder, so other files in the shipped
  // settings folder do not affect the result.
  for (const char* index : {"materials.ini.xml", "climates.ini.xml", "vegetation.ini.xml", "schemes.ini"}) {
    std::string a, b;
    ASSERT_TRUE(ResReadFile(tmp + "/Settings (default)/" + index, a));
    ASSERT_TRUE(ResReadFile(data + "/Settings (default)/" + index, b)) << index;
    EXPECT_EQ(a, b) << index;
  }
  fs::remove_all(tmp);
}

}  // namespace
}  // namespace vorn
