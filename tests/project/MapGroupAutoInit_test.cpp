// Derived maps made empty from their source map before a calculation.
#include <gtest/gtest.h>

#include <string>

#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "platform/MsgBox.h"
#include "project/ProjectFixture.h"
#include "support/maps/TestFormatProvider.h"

namespace vorn {
namespace {

using AutoInitFn = bool (*)(CMapGroup&);

// One row for each derived map, shared by the plain and the mosaic tests. The texts are compared
// exactly, so a changed message in the program must be changed here too.
struct SInitCase {
  const char* target;
  const char* source;
  AutoInitFn fn;
  int mapType;
  const char* missing;    // message when the source is not initialised
  const char* busy;       // notice for a busy target
  const char* overwrite;  // question before replacing; null: none
};

// The order matters where the rows run on the same project. WM and LM are targets before they
// serve as sources for WS and SpecLM; in the reverse order they would already exist when their own
// row came, and the overwrite question would be asked.
const SInitCase kInits[] = {
    {"WM", "HF", [](CMapGroup& g) { return g.AutoInitWM(); }, MAPTYPE_WM,
     "CMapGroup::AutoInitWM error\r\n - heightfield not initialised", "Water map is busy",
     "Overwrite existing water map?"},
    {"WS", "WM", [](CMapGroup& g) { return g.AutoInitWS(); }, MAPTYPE_HF,
     "CMapGroup::AutoInitWS error\r\n - water map not initialised", "Salinity map is busy",
     "Overwrite existing salinity map?"},
    {"AM", "HF", [](CMapGroup& g) { return g.AutoInitAM(); }, MAPTYPE_AM,
     "CMapGroup::AutoInitAM error\r\n - heightfield not initialised", "Attributes map is busy",
     "Overwrite existing attributes map?"},
    {"TN", "HF", [](CMapGroup& g) { return g.AutoInitTN(); }, MAPTYPE_TN,
     "CMapGroup::AutoInitTN error\r\n - heightfield not initialised", "Normals map is busy",
     "Overwrite existing terrain normals?"},
    {"SH", "HF", [](CMapGroup& g) { return g.AutoInitSH(); }, MAPTYPE_BYTE,
     "CMapGroup::AutoInitSH error\r\n - heightfield not initialised", "Shadow map is busy",
     "Overwrite existing shadow map?"},
    {"LM", "HF", [](CMapGroup& g) { return g.AutoInitLM(); }, MAPTYPE_RGB,
     "CMapGroup::AutoInitLM error\r\n - heightfield not initialised", "Light map is busy",
     "Overwrite existing light map?"},
    {"SpecLM", "LM", [](CMapGroup& g) { return g.AutoInitSpecLM(); }, MAPTYPE_RGB,
     "CMapGroup::AutoInitSpecLM error\r\n - light map not initialised", "Specular light map is busy", nullptr},
};

// Helpers to put a source or target map into a known state. The maps are reached by name, and a
// test may run many rows on the same ones.
class AutoInitTest : public ProjectTest {
 protected:
  // A missing map only records a failure and gives null, so that helpers can return early; tests
  // use the result without a further check.
  CMapWrap* Map(const char* name) {
    CMapWrap* map = nullptr;
    EXPECT_TRUE(GetMap(name, &map)) << name;
    return map;
  }
  // InitMap is given a clean start: a map left from an earlier row is freed first, so the size,
  // type and scale are the ones asked for here.
  CMapWrap* Init(const char* name, int nx, int ny, int type, float scale, bool wrap) {
    CMapWrap* map = Map(name);
    if (!map) return nullptr;
    if (map->IsInit()) map->FreeMap(true);
    EXPECT_TRUE(map->InitMap(nx, ny, type, scale, wrap)) << name;
    return map;
  }
  // Writes all three texture settings together, so nothing carries over from an earlier case,
  // including a setting that case deleted.
  void SetTX(bool mosaic, int32_t tileSize, int32_t txInHF) {
    ASSERT_TRUE(group->SetSetting("TX.MosaicFlag", mosaic));
    ASSERT_TRUE(group->SetSetting("TX.MosaicSize", tileSize));
    ASSERT_TRUE(group->SetSetting("TX.TX_in_HF", txInHF));
  }
};

TEST_F(AutoInitTest, MakesTheTargetFromItsSource) {
  for (const SInitCase& c : kInits) {
    SCOPED_TRACE(c.target);
    // The source is a byte map for every row, whatever its usual type, so the target's type must
    // come from the function called and not from the source. The odd size, 12 by 7, would show
    // swapped dimensions.
    Init(c.source, 12, 7, MAPTYPE_BYTE, 5.5f, true);
    CMapWrap* target = Map(c.target);
    ASSERT_TRUE(c.fn(*group));
    ASSERT_TRUE(target->IsInit());
    EXPECT_EQ(target->GetMapType(), c.mapType);
    EXPECT_EQ(target->GetWidth(), 12);
    EXPECT_EQ(target->GetHeight(), 7);
    EXPECT_FLOAT_EQ(target->GetHorizScale(), 5.5f);
    EXPECT_TRUE(target->GetWrapFlag());
    EXPECT_FALSE(target->GetMosaicFlag());
    // The new map has its size and type but no calculated content yet, so it must not count as
    // ready.
    EXPECT_FALSE(target->GetMapFlag(MAPFLAG_IsReady));
  }
  EXPECT_TRUE(rec.Errors().empty());
  EXPECT_TRUE(rec.Queries().empty());  // none of the targets existed before
}

TEST_F(AutoInitTest, RefusesAnUninitialisedSource) {
  for (const SInitCase& c : kInits) {
    SCOPED_TRACE(c.target);
    CMapWrap* source = Map(c.source);
    if (source->IsInit()) source->FreeMap(true);
    // A recorder for each row, so the exact comparison sees the messages of this one call and
    // nothing from the rows before.
    CReportRecorder local;
    EXPECT_FALSE(c.fn(*group));
    EXPECT_EQ(local.Errors(), Msgs{c.missing});
    EXPECT_FALSE(Map(c.target)->IsInit());
  }
}

// An existing target: busy is kept with a notice; otherwise the question
// decides (the specular light map asks none).
TEST_F(AutoInitTest, ExistingTargetIsReplacedOnlyWhenAllowed) {
  for (const SInitCase& c : kInits) {
    SCOPED_TRACE(c.target);
    Init(c.source, 10, 10, MAPTYPE_BYTE, 1.0f, false);
    // The old target is 4 wide and its source 10, so the width alone tells below whether the map
    // was kept or replaced.
    CMapWrap* target = Init(c.target, 4, 4, MAPTYPE_BYTE, 1.0f, false);

    {  // busy
      CReportRecorder local;
      ASSERT_TRUE(target->SetBusyFlag(true));
      EXPECT_FALSE(c.fn(*group));
      // Released at once, or the later blocks would meet the busy notice instead of the question.
      target->SetBusyFlag(false);
      EXPECT_EQ(local.Notes(), Msgs{c.busy});
      EXPECT_EQ(target->GetWidth(), 4);
    }
    if (c.overwrite) {  // declined
      CReportRecorder local;
      // The queued answer is used by the next question; without one the recorder agrees, which the
      // last block relies on.
      local.QueueAnswer(IDCANCEL);
      EXPECT_FALSE(c.fn(*group));
      EXPECT_EQ(local.Queries(), Msgs{c.overwrite});
      EXPECT_EQ(local.QueryStyles(), std::vector<unsigned>{MB_OKCANCEL});
      // Declining is the user's choice: the call returns false, but no error is reported.
      EXPECT_TRUE(local.Errors().empty());
      EXPECT_EQ(target->GetWidth(), 4);
    }
    {  // agreed (the default answer), or no question at all
      CReportRecorder local;
      EXPECT_TRUE(c.fn(*group));
      EXPECT_EQ(local.Queries().size(), c.overwrite ? 1u : 0u);
      EXPECT_EQ(target->GetWidth(), 10);
      // The old target was a byte map, so for the other types this also shows that it was remade
      // and not just resized.
      EXPECT_EQ(target->GetMapType(), c.mapType);
    }
  }
}

// TX_in_HF is the number of texture pixels along one heightfield pixel. With 4, the size 1025 by
// 513 becomes 4100 by 2052 and the scale 8.0 becomes 8.0 / 4 = 2.0, so the ground covered stays
// the same.
TEST_F(AutoInitTest, TextureMapAtItsResolutionRatio) {
  Init("HF", 1025, 513, MAPTYPE_HF, 8.0f, true);
  // A tile size of 0 is accepted here because the mosaic flag is off; the same field is refused
  // when too small for a mosaic.
  SetTX(false, 0, 4);
  ASSERT_TRUE(group->AutoInitTX());
  CMapWrap* tx = Map("TX");
  ASSERT_TRUE(tx->IsInit());
  EXPECT_EQ(tx->GetMapType(), MAPTYPE_RGB);
  EXPECT_EQ(tx->GetWidth(), 4100);
  EXPECT_EQ(tx->GetHeight(), 2052);
  EXPECT_FLOAT_EQ(tx->GetHorizScale(), 2.0f);
  EXPECT_TRUE(tx->GetWrapFlag());
  EXPECT_FALSE(tx->GetMosaicFlag());
}

TEST_F(AutoInitTest, TextureMapRefusals) {
  Init("HF", 16, 16, MAPTYPE_HF, 1.0f, false);
  // An existing texture map, so each refusal can be shown to leave it alone. Its width of 3
  // matches no size that a successful call could give.
  CMapWrap* tx = Init("TX", 3, 3, MAPTYPE_RGB, 1.0f, false);
  struct Case {
    const char* name;
    const char* unset;  // setting left out, or null
    bool mosaic;
    int32_t tileSize;
    int32_t txInHF;
    const char* error;
  };
  const Case cases[] = {
      {"no mosaic flag", "TX.MosaicFlag", false, 0, 2,
       "CMapGroup::AutoInitTX error:\r\n - cannot get MosaicFlag setting"},
      {"no tile size", "TX.MosaicSize", false, 0, 2,
       "CMapGroup::AutoInitTX error:\r\n - cannot get MosaicSize setting"},
      {"no ratio", "TX.TX_in_HF", false, 0, 2, "CMapGroup::AutoInitTX error:\r\n - cannot get TX_in_HF setting"},
      {"mosaic tiles too small", nullptr, true, 1, 2, "CMapGroup::AutoInitTX error\r\n - mosaic tile size is invalid"},
      {"ratio of 0", nullptr, false, 0, 0, "CMapGroup::AutoInitTX error\r\n - invalid TX_in_HF (0)"},
      {"mosaic of a project never saved", nullptr, true, 64, 2,
       "CMapGroup::AutoInitTX error\r\n - Group name is invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetTX(c.mosaic, c.tileSize, c.txInHF);
    // Removed after SetTX, which would otherwise write it again. The remaining settings stay
    // valid, so only the missing one can be to blame.
    if (c.unset) group->DelGroupSetting(c.unset);
    CReportRecorder local;
    EXPECT_FALSE(group->AutoInitTX());
    EXPECT_EQ(local.Errors(), Msgs{c.error});
    // The refusal comes before the overwrite question, so the user is not asked about a
    // replacement that cannot happen.
    EXPECT_TRUE(local.Queries().empty());
    EXPECT_EQ(tx->GetWidth(), 3);  // the old map is kept
  }
  // The settings are valid again, which leaves the missing heightfield as the only reason to
  // refuse.
  Map("HF")->FreeMap(true);
  SetTX(false, 0, 2);
  CReportRecorder local;
  EXPECT_FALSE(group->AutoInitTX());
  EXPECT_EQ(local.Errors(), Msgs{"CMapGroup::AutoInitTX error\r\n - heightfield not initialised"});
}

// The test water map: a mosaic matching the water map, remade empty.
TEST_F(AutoInitTest, TestWaterMapIsAMosaicBesideTheWaterMap) {
  CTestFormatProvider fmt;
  ASSERT_TRUE(fmt.Install());
  ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_AuxWM, "tfm"), nullptr);
  // The water map is not a mosaic and the project has no path, yet the test map becomes a mosaic;
  // derived mosaics such as TX are refused without a path. Size, scale and wrap follow the water
  // map, the tile size of 256 does not.
  Init("WM", 300, 200, MAPTYPE_WM, 2.0f, true);
  ASSERT_TRUE(group->AutoInitAuxWM());
  CMapWrap* aux = Map("AuxWM");
  ASSERT_TRUE(aux->IsInit());
  EXPECT_TRUE(aux->GetMosaicFlag());
  EXPECT_EQ(aux->GetMapType(), MAPTYPE_AuxWM);
  EXPECT_EQ(aux->GetWidth(), 300);
  EXPECT_EQ(aux->GetHeight(), 200);
  EXPECT_EQ(aux->GetMosaicTileSize(), 256);
  EXPECT_FLOAT_EQ(aux->GetHorizScale(), 2.0f);
  EXPECT_TRUE(aux->GetWrapFlag());

  AuxWMpxl marked{1, 2, {0, 0}, 7.0f};
  // With tiles of 256, x = 260 falls in the second column, at 260 - 256 = 4, so clearing is
  // checked beyond the first tile.
  ASSERT_TRUE(aux->SetPixel(260, 150, &marked));
  // Clearing works by making the map anew through AutoInitAuxWM, not by wiping pixels, so that
  // function's refusals become failures here.
  ASSERT_TRUE(group->WM_ClearTests());
  AuxWMpxl px{};
  ASSERT_TRUE(aux->GetPixel(260, 150, &px));
  EXPECT_EQ(px.FloodState, 0);
  EXPECT_EQ(px.Level, 0.0f);

  // A test map held by a flood is neither freed nor remade.
  ASSERT_TRUE(aux->SetPixel(260, 150, &marked));
  ASSERT_TRUE(aux->SetBusyFlag(true));
  CReportRecorder local;
  EXPECT_FALSE(group->WM_ClearTests());
  // The flag is dropped only after the call, and before the map is read and freed below.
  aux->SetBusyFlag(false);
  EXPECT_EQ(local.Notes(), Msgs{"Test water map is busy"});
  EXPECT_EQ(local.Errors(), Msgs{"CMapGroup::WM_ClearTests error:\r\n - call to AutoInitAuxWM failed"});
  ASSERT_TRUE(aux->GetPixel(260, 150, &px));
  // The mark written above is still there, so the refused call did not touch the pixels.
  EXPECT_EQ(px.FloodState, 2);
  // Gone before its format's provider is.
  aux->DiscardMosaicTiles();
  aux->FreeMap(true);
}

// Each block removes the obstacle of the one before: first there is no water map, then no format
// for the type, then a format that cannot hold mosaics. The test map must still not exist at the
// end.
TEST_F(AutoInitTest, TestWaterMapRefusals) {
  CTestFormatProvider fmt;
  ASSERT_TRUE(fmt.Install());
  {
    CReportRecorder local;
    EXPECT_FALSE(group->AutoInitAuxWM());
    EXPECT_EQ(local.Errors(), Msgs{"CMapGroup::AutoInitAuxWM error\r\n - water map not initialised"});
  }
  Init("WM", 40, 40, MAPTYPE_WM, 1.0f, false);
  {
    CReportRecorder local;
    EXPECT_FALSE(group->AutoInitAuxWM());
    EXPECT_TRUE(local.HasError("CMapGroup::AutoAuxWM error\r\n - Cannot get active format"));
  }
  // Every format flag but the mosaic one, so the format is found and can be refused only for that.
  ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_AuxWM, "flat", FFF_ALL & ~FFF_MOSAIC), nullptr);
  {
    CReportRecorder local;
    EXPECT_FALSE(group->AutoInitAuxWM());
    EXPECT_EQ(local.Notes(), Msgs{"The file format 'flat' is not supported for mosaic maps.\r\n"
                                  "Please select a different file format."});
  }
  EXPECT_FALSE(Map("AuxWM")->IsInit());
}

// A texture mosaic goes into the folder "TX" beside the project file, in the
// project's active texture format.
TEST_F(AutoInitTest, TextureMosaicBesideTheProjectFile) {
  CTestFormatProvider fmt;
  ASSERT_TRUE(fmt.Install());
  ASSERT_NE(fmt.AddFormat("TX", 0, "tfm"), nullptr);
  // Adding the format makes it known; this makes it the active one for the texture map, which is
  // where the mosaic's format is taken from.
  ASSERT_TRUE(SetActiveFormatFor("TX", MAPTYPE_RGB, "tfm"));
  const std::string project = fx.Root() + "/proj/Isle.proj";
  // The path supplies both the folder and the base name: Isle.proj gives TX/Isle_TX.mmf beside it.
  ASSERT_TRUE(group->SetProjectPath(project.c_str()));
  Init("HF", 100, 60, MAPTYPE_HF, 6.0f, false);
  SetTX(true, 64, 2);
  // With a ratio of 2 the heightfield of 100 by 60 at scale 6.0 gives 200 by 120 at 3.0. The tile
  // size of 64 comes from the settings, as the heightfield is no mosaic.
  ASSERT_TRUE(group->AutoInitTX());
  CMapWrap* tx = Map("TX");
  ASSERT_TRUE(tx->IsInit());
  EXPECT_TRUE(tx->GetMosaicFlag());
  EXPECT_EQ(tx->GetWidth(), 200);
  EXPECT_EQ(tx->GetHeight(), 120);
  EXPECT_EQ(tx->GetMosaicTileSize(), 64);
  EXPECT_FLOAT_EQ(tx->GetHorizScale(), 3.0f);
  EXPECT_EQ(tx->GetFileName(), fx.Root() + "/proj/TX/Isle_TX.mmf");
  // fmt is local to this test and goes before the fixture does, so the mosaic using its format has
  // to be dropped here.
  tx->DiscardMosaicTiles();
  tx->FreeMap(true);
}

// Beside a mosaic source each derived map is a mosaic of the source's
// size, tiling, scale and wrap, in the folder of its name beside the
// project file and in the map's active format (else its type's default).
class AutoInitMosaicTest : public AutoInitTest {
 protected:
  void SetUp() override {
    AutoInitTest::SetUp();
    ASSERT_TRUE(fmt.Install());
    // Registered without a map name, one for each type in use, so they act as the defaults by
    // type. Formats added for a named map can then be told apart from them.
    for (int type : {MAPTYPE_BYTE, MAPTYPE_HF, MAPTYPE_WM, MAPTYPE_AM, MAPTYPE_TN, MAPTYPE_RGB})
      ASSERT_NE(fmt.AddFormat(nullptr, type, "tfm"), nullptr) << type;
  }
  // fmt is a member of this class, so it is destroyed before the members of the base classes. Maps
  // left for the base to free would outlive the provider of their format.
  void TearDown() override {
    // The mosaics go before their format's provider does.
    for (const char* name : {"HF", "WM", "WS", "AM", "TN", "SH", "LM", "SpecLM"}) {
      CMapWrap* map = nullptr;
      if (!GetMap(name, &map) || !map->IsInit()) continue;
      if (map->GetMosaicFlag()) map->DiscardMosaicTiles();
      map->FreeMap(true);
    }
    AutoInitTest::TearDown();
  }
  // Makes a mosaic source, replacing whatever the map held. Tiles of an old mosaic are discarded
  // before the map is freed.
  CMapWrap* InitMosaic(const char* name, int nx, int ny, int tile, int type, float scale, bool wrap) {
    CMapWrap* map = Map(name);
    if (!map) return nullptr;
    if (map->IsInit()) {
      if (map->GetMosaicFlag()) map->DiscardMosaicTiles();
      map->FreeMap(true);
    }
    // The sources go into src while the derived mosaics belong in proj, so a target that copied
    // its source's location would fail the file name check.
    const std::string master = fx.Root() + "/src/" + name + ".mmf";
    EXPECT_TRUE(
        map->InitMosaic(nx, ny, tile, type, name, master.c_str(), GetDefaultFormat(nullptr, type), scale, wrap, true))
        << name;
    return map;
  }
  std::string Project() const { return fx.Root() + "/proj/Isle.proj"; }
  CTestFormatProvider fmt;
};

TEST_F(AutoInitMosaicTest, MosaicSourceGivesAMosaicOfItsTiling) {
  // Set before the loop because a mosaic target takes its folder and file name from the project
  // path.
  ASSERT_TRUE(group->SetProjectPath(Project().c_str()));
  for (const SInitCase& c : kInits) {
    SCOPED_TRACE(c.target);
    // Tiles of 64 cut 300 by 130 into 5 columns and 3 rows, with the last of each only partly
    // filled: 300 = 4 * 64 + 44 and 130 = 2 * 64 + 2.
    InitMosaic(c.source, 300, 130, 64, MAPTYPE_BYTE, 2.5f, true);
    CMapWrap* target = Map(c.target);
    ASSERT_TRUE(c.fn(*group));
    ASSERT_TRUE(target->IsInit());
    EXPECT_TRUE(target->GetMosaicFlag());
    EXPECT_EQ(target->GetMapType(), c.mapType);
    EXPECT_EQ(target->GetWidth(), 300);
    EXPECT_EQ(target->GetHeight(), 130);
    EXPECT_EQ(target->GetMosaicTileSize(), 64);
    EXPECT_FLOAT_EQ(target->GetHorizScale(), 2.5f);
    EXPECT_TRUE(target->GetWrapFlag());
    EXPECT_FALSE(target->GetMapFlag(MAPFLAG_IsReady));
    EXPECT_EQ(target->GetFileName(), fx.Root() + "/proj/" + c.target + "/Isle_" + c.target + ".mmf");
    // The new mosaic holds pixels across its tiles.
    const uint8_t px[16] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    // The far corner lies in the last, partial tile, at 299 - 256 = 43 and 129 - 128 = 1. One
    // 16-byte buffer serves the pixel types of all the rows.
    EXPECT_TRUE(target->SetPixel(299, 129, px));
  }
  EXPECT_TRUE(rec.Errors().empty());
}

// The map's active format wins over its type's default.
TEST_F(AutoInitMosaicTest, ActiveFormatOfTheMap) {
  ASSERT_NE(fmt.AddFormat("WM", 0, "wmz"), nullptr);
  ASSERT_NE(fmt.AddFormat("WM", 0, "wmy"), nullptr);
  // The second of the two named formats is made active, so neither the type's default, tfm, nor
  // the first format added for the map would pass.
  ASSERT_TRUE(SetActiveFormatFor("WM", MAPTYPE_WM, "wmy"));
  ASSERT_TRUE(group->SetProjectPath(Project().c_str()));
  InitMosaic("HF", 100, 100, 32, MAPTYPE_HF, 1.0f, false);
  ASSERT_TRUE(group->AutoInitWM());
  CFileConfig* used = Map("WM")->GetFormat() ? Map("WM")->GetFormat()->As<CFileConfig>() : nullptr;
  ASSERT_NE(used, nullptr);
  EXPECT_EQ(used->FileExt, "wmy");
}

// Refusals come before the old map goes: it stays whole.
TEST_F(AutoInitMosaicTest, RefusedMosaicKeepsTheOldMap) {
  for (const SInitCase& c : kInits) {
    SCOPED_TRACE(c.target);
    // Clears the path that the previous row set further down, so that every row begins with a
    // project that has no name.
    ASSERT_TRUE(group->SetProjectPath(nullptr));
    InitMosaic(c.source, 40, 40, 16, MAPTYPE_BYTE, 1.0f, false);
    // The old target is a plain 4 by 4 map, and its width shows after each refusal that it was not
    // replaced.
    CMapWrap* target = Init(c.target, 4, 4, MAPTYPE_BYTE, 1.0f, false);
    {
      CReportRecorder local;
      EXPECT_FALSE(c.fn(*group));
      const std::string func = std::string("CMapGroup::AutoInit") + c.target;
      EXPECT_EQ(local.Errors(), Msgs{func + " error\r\n - Group name is invalid"});
      EXPECT_TRUE(local.Queries().empty());
      EXPECT_EQ(target->GetWidth(), 4);
    }
    // With a path the name check passes, which lets the call get as far as the format.
    ASSERT_TRUE(group->SetProjectPath(Project().c_str()));
    // A second provider beside the fixture's own, living for one row only. It offers the target a
    // format without mosaic support, which is then made active over the type's default.
    CTestFormatProvider flat("FlatFormats");
    ASSERT_TRUE(flat.Install());
    ASSERT_NE(flat.AddFormat(c.target, 0, "flat", FFF_ALL & ~FFF_MOSAIC), nullptr);
    ASSERT_TRUE(SetActiveFormatFor(c.target, c.mapType, "flat"));
    {
      CReportRecorder local;
      EXPECT_FALSE(c.fn(*group));
      EXPECT_EQ(local.Notes(), Msgs{"The file format 'flat' is not supported for mosaic maps.\r\n"
                                    "Please select a different file format."});
      EXPECT_EQ(target->GetWidth(), 4);
    }
  }
}

// A source of one-pixel tiles is refused where the table asks for it.
TEST_F(AutoInitMosaicTest, OnePixelTilesAreRefused) {
  // A path is set so that the refusal cannot be the one about the project name.
  ASSERT_TRUE(group->SetProjectPath(Project().c_str()));
  CMapWrap* hf = InitMosaic("HF", 4, 4, 1, MAPTYPE_HF, 1.0f, false);
  // One-pixel tiles are accepted when the source itself is made, so the refusal below belongs to
  // the derived map's own check.
  ASSERT_EQ(hf->GetMosaicTileSize(), 1);
  for (const SInitCase& c : kInits) {
    const std::string target = c.target;
    // The three rows checked all derive from HF, so the one source made above serves them all.
    // Nothing is claimed here about the other rows.
    if (target != "AM" && target != "SH" && target != "LM") continue;
    SCOPED_TRACE(c.target);
    CReportRecorder local;
    EXPECT_FALSE(c.fn(*group));
    EXPECT_EQ(local.Errors(), Msgs{"CMapGroup::AutoInit" + target + " error\r\n - mosaic tile size is invalid"});
    EXPECT_FALSE(Map(c.target)->IsInit());
  }
}

}  // namespace
}  // namespace vorn
