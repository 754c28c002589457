// The format table the plug-in registers: one key per list, the defaults,
// flags that match what the codecs can do, and lookups by extension.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "Hf2Codec.h"
#include "StrataTestUtil.h"

namespace strata {
namespace {

// Walks the format table row by row and holds it against the rules the host and the codecs need:
// unique keys and names in each list, a known default, flags the codecs can honour, and a real
// save and load for the rows that offer saving. Rows are grouped by the list they belong to, a
// named project map or a generic map type. The order of the rows matters, since it decides the
// defaults. The last tests check the codec lookup and how an extension is cut from a path.
std::string ListOf(const SFormatRow& r) {
  return r.listName ? std::string("Project maps.") + r.listName : "Generic maps." + std::to_string(r.genericType);
}

// The host's key: the extension in upper case, " (variant)" when given, '.' -> '-'.
std::string KeyOf(const SFormatRow& r) {
  std::string k = r.ext;
  // The cast to uint8_t is needed because toupper is undefined for negative char values. "hf2.gz"
  // becomes "HF2-GZ".
  for (char& c : k) c = c == '.' ? '-' : char(std::toupper(uint8_t(c)));
  // variant is read without a null check, so a row without one must hold an empty string.
  if (*r.variant) k += std::string(" (") + r.variant + ")";
  return k;
}

TEST(StrataFormatTable, EveryKeyOnceInItsList) {
  std::set<std::string> seen;
  for (const SFormatRow& r : FormatTable())
    EXPECT_TRUE(seen.insert(ListOf(r) + "/" + KeyOf(r)).second) << ListOf(r) << " " << KeyOf(r);
  // Guards the form of the keys: with the dot left in, they could still be unique.
  EXPECT_TRUE(seen.count("Project maps.Heightfield/HF2-GZ"));
}

// The export pane lists a map's formats by their full names alone: two rows
// of one name would look like one format offered twice.
TEST(StrataFormatTable, EveryFullNameOnceInItsList) {
  std::map<std::string, std::string> extOf;
  for (const SFormatRow& r : FormatTable()) {
    // emplace leaves the first entry in place when the name is taken, so the iterator still shows
    // the earlier row and the message can name both extensions.
    const auto [it, fresh] = extOf.emplace(ListOf(r) + "/" + r.fullName, r.ext);
    EXPECT_TRUE(fresh) << ListOf(r) << ": \"" << r.fullName << "\" for both " << it->second << " and " << r.ext;
  }
  // A missing name makes operator[] add an empty string, so it shows up as a failed comparison.
  EXPECT_EQ(extOf["Project maps.Texture map/JPEG image"], "jpg");
  EXPECT_EQ(extOf["Project maps.Texture map/JPEG image (.jpeg)"], "jpeg");
}

TEST(StrataFormatTable, FirstNativeRowOfEachListIsItsDefault) {
  std::map<std::string, std::string> firstNative;
  // Only the first native row of a list is kept, so moving a row in the table can change the
  // default.
  for (const SFormatRow& r : FormatTable())
    if ((r.flags & FF_NATIVE) && !firstNative.count(ListOf(r))) firstNative[ListOf(r)] = r.ext;
  const std::map<std::string, std::string> want = {
      {"Project maps.Heightfield", "tif"},
      {"Project maps.Salinity map", "tif"},
      {"Project maps.Design map", "smf"},
      {"Project maps.Attributes map", "smf"},
      {"Project maps.Terrain normals", "smf"},
      {"Project maps.Water map", "wmf"},
      {"Project maps.Light map", "png"},
      {"Project maps.Texture map", "png"},
      {"Generic maps.20", "tif"},
      {"Generic maps.10", "smf"},
      {"Generic maps.30", "smf"},
      {"Generic maps.40", "smf"},
      {"Generic maps.41", "smf"},
      {"Generic maps.52", "smf"},
      {"Generic maps.50", "wmf"},
      {"Generic maps.3", "png"},
      {"Generic maps.1", "png"},
      {"Generic maps.2", "png"},
      {"Generic maps.4", "png"},
  };
  // Whole maps are compared: a list that is new, or one that lost its last native row, fails as
  // well as a changed default.
  EXPECT_EQ(firstNative, want);
}

TEST(StrataFormatTable, FlagsMatchTheCodecs) {
  for (const SFormatRow& r : FormatTable()) {
    SCOPED_TRACE(ListOf(r) + " " + r.ext);
    ASSERT_NE(r.codec, nullptr);
    // The lookup knows only the map type and the extension, so it has to arrive at the very codec
    // the row names.
    EXPECT_EQ(FindCodec(r.mapType, r.ext), r.codec);
    if (r.flags & FF_SAVE) {
      EXPECT_NE(r.codec->save, nullptr);
    }
    EXPECT_NE(r.flags & FF_LOAD, 0u);
    // Native formats are mosaic formats with every transfer; the others
    // move whole maps only.
    EXPECT_TRUE(r.flags == FF_NATIVE_ALL || (r.flags & (FF_NATIVE | FF_MOSAIC | FF_TILELOAD | FF_TILESAVE)) == 0);
    // The precision setting belongs to these two codecs alone, and the check works both ways: a
    // row of theirs without it fails too.
    EXPECT_EQ(r.hasPrecision, r.codec == &kCodecHf2 || r.codec == &kCodecHfz);
    if (!r.listName) {
      EXPECT_EQ(r.genericType, r.mapType);
    }
    EXPECT_GT(PixelSizeOf(r.mapType), 0);
  }
}

// Every row that says it saves does save its map type, and loads it back.
TEST_F(StrataTest, EverySavingRowSavesAndLoadsItsMapType) {
  for (const SFormatRow& r : FormatTable()) {
    if (!(r.flags & FF_SAVE)) continue;
    SCOPED_TRACE(ListOf(r) + " " + r.ext);
    const SRasterDesc desc = Desc(5, 3, r.mapType);
    const std::vector<uint8_t> px = MakeBytes(5 * 3 * size_t(desc.pixelSize), 3);
    // Heightfield pixels are floats, so they get 15 real altitudes for the 5 by 3 map; arbitrary
    // bytes could form NaN or huge values.
    std::vector<float> hf(15, 42.0f);
    // Rows with the same extension write to the same file, so each load follows its own save at
    // once.
    const std::string path = Path(std::string("row.") + r.ext);
    std::string err;
    ASSERT_TRUE(SaveRaster(path.c_str(), r.ext, desc, r.mapType == 20 ? static_cast<const void*>(hf.data()) : px.data(),
                           SCodecOptions{}, err))
        << err;
    SRasterDesc got;
    std::vector<uint8_t> back;
    ASSERT_TRUE(LoadRaster(path.c_str(), r.ext, r.mapType, SCodecOptions{}, got, back, err)) << err;
    // Only the size is compared, not the pixels, so a codec that does not keep them exactly can
    // pass.
    EXPECT_EQ(got.width, 5);
    EXPECT_EQ(got.height, 3);
  }
}

TEST(StrataFormatTable, GenericHeightfieldsHaveTheHeightfieldFormats) {
  std::vector<std::string> project, generic;
  for (const SFormatRow& r : FormatTable()) {
    // The flags are part of the entry and the vectors keep the order, so the two lists must agree
    // in keys, flags and sequence.
    if (r.listName && std::string(r.listName) == "Heightfield") project.push_back(KeyOf(r) + std::to_string(r.flags));
    if (!r.listName && r.genericType == 20) generic.push_back(KeyOf(r) + std::to_string(r.flags));
  }
  EXPECT_EQ(project, generic);
  // The count keeps the comparison above from passing on two empty lists.
  EXPECT_EQ(project.size(), 9u);
}

TEST(StrataFormatTable, MaterialImagesLoadByExtension) {
  // The spellings in capitals check that the lookup ignores case.
  for (const char* ext : {"bmp", "png", "jpg", "tga", "BMP", "Png"}) {
    SCOPED_TRACE(ext);
    EXPECT_NE(FindCodec(3, ext), nullptr);   // textures
    EXPECT_NE(FindCodec(30, ext), nullptr);  // bump images
  }
}

TEST(StrataFormatTable, ExtensionsComeFromTheEndOfTheName) {
  // Dots in folder names and earlier in the file name do not count, and the result is in lower
  // case. "hf2.gz" is taken as one extension, while a plain "gz" gives none, as does a name
  // without a dot.
  EXPECT_EQ(ExtensionOf("/a/b.c/map.x.HF2.gz"), "hf2.gz");
  EXPECT_EQ(ExtensionOf("map.hfz"), "hfz");
  EXPECT_EQ(ExtensionOf("/a/map.tif"), "tif");
  EXPECT_EQ(ExtensionOf("/a.tif/map"), "");
  EXPECT_EQ(ExtensionOf("tif"), "");
  EXPECT_EQ(ExtensionOf("map.gz"), "");
  // The packed form goes to the codec of hfz, not to that of hf2.
  EXPECT_EQ(FindCodec(20, "HF2.GZ"), &kCodecHfz);
  // An extension is looked up for one map type: tif serves heightfields (20) but not type 10.
  EXPECT_EQ(FindCodec(10, "tif"), nullptr);
}

}  // namespace
}  // namespace strata
