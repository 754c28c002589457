// Water-body records, the water-body list of a map and its files.
#include "maps/WaterBody.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/Var.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "maps/MapWrap.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// The folder and its files stay behind after the test, so the tests use different sub names to
// keep their files apart.
std::string TempDir(const char* sub) {
  std::string dir = std::string(getenv("HOME")) + "/" + sub;
  std::filesystem::create_directories(dir);
  return dir;
}

// A water-body text file in a folder of its own; its path.
std::string WriteTextFile(const char* sub, const char* text) {
  const std::string path = TempDir(sub) + "/old.wbl";
  std::ofstream out(path, std::ios::binary);
  out << text;
  return path;
}

// A list whose records carry the given ids.
void FillIds(CMapWrap& map, std::initializer_list<int32_t> ids) {
  // The id that mxWBL_AddWB picks is overwritten, which bypasses the duplicate check of
  // mxWBL_AddWB_ID and lets a test build lists with repeated ids.
  for (int32_t id : ids) {
    CWaterBody* wb = nullptr;
    ASSERT_TRUE(mxWBL_AddWB(&map, &wb));
    wb->WaterID = id;
  }
}

TEST(WaterBody, NewIdIsOneAboveTheLargest) {
  CMapWrap map;
  CWaterBody* wb = nullptr;
  ASSERT_TRUE(mxWBL_AddWB(&map, &wb));
  EXPECT_EQ(wb->WaterID, 1);  // empty list
  FillIds(map, {7, 2});
  ASSERT_TRUE(mxWBL_AddWB(&map, &wb));
  // The list holds 1, 7 and 2, so the new id is 7 + 1 = 8; neither the last record nor the record
  // count decides.
  EXPECT_EQ(wb->WaterID, 8);
  EXPECT_EQ(wb->Name, "");
  EXPECT_EQ(wb->nPixels, 0);
  EXPECT_EQ(mxWBL_GetCount(&map), 4);
}

TEST(WaterBody, IdsNeverWrapToNoWater) {
  CMapWrap map;
  // The largest id taken: the lowest free one is used, not 65536 (0 in a
  // pixel).
  FillIds(map, {1, 2, 65535});
  CWaterBody* wb = nullptr;
  ASSERT_TRUE(mxWBL_AddWB(&map, &wb));
  EXPECT_EQ(wb->WaterID, 3);

  // Every id taken: refused, nothing appended.
  CMapWrap full;
  // Records are made directly in the list, so the loop sets the ids itself and takes each from 1
  // to kMaxWaterID exactly once.
  CVarList* list = nullptr;
  ASSERT_TRUE(mxWBL_GetList(&full, &list));
  for (int32_t id = 1; id <= kMaxWaterID; ++id) {
    CWaterBody* rec = nullptr;
    ASSERT_TRUE(list->CreateData(VarID_WaterBody, "", &rec));
    rec->WaterID = id;
  }
  CReportCapture rep;
  EXPECT_FALSE(mxWBL_AddWB(&full, &wb));
  EXPECT_EQ(rep.Errors(), Msgs({"mxWBL_AddWB error:\r\n - no free water ID left"}));
  // The unchanged count shows that the refusal came before a record was appended.
  EXPECT_EQ(mxWBL_GetCount(&full), kMaxWaterID);
}

TEST(WaterBody, AddWithIdLookupAndDelete) {
  CMapWrap map;
  CWaterBody* wb = nullptr;
  ASSERT_TRUE(mxWBL_AddWB_ID(&map, 5, &wb));
  EXPECT_EQ(wb->WaterID, 5);
  wb->Name = "first";
  EXPECT_FALSE(mxWBL_AddWB_ID(&map, 5, nullptr));  // exists: nothing added
  EXPECT_EQ(mxWBL_GetCount(&map), 1);
  FillIds(map, {9, 5});  // a second record with id 5 (made by hand)
  CWaterBody* found = nullptr;
  ASSERT_TRUE(mxWBL_GetWB_by_ID(&map, 5, &found));
  EXPECT_EQ(found->Name, "first");
  EXPECT_FALSE(mxWBL_GetWB_by_ID(&map, 77, &found));
  mxWM_DelWB_by_ID(&map, 5);  // only the first match goes
  // The list was 5 ("first"), 9, 5. Dropping the first match leaves 9 and 5, so the hand-made
  // record moves to index 1 and index 2 is past the end.
  ASSERT_EQ(mxWBL_GetCount(&map), 2);
  ASSERT_TRUE(mxWBL_GetWB(&map, 1, &found));
  EXPECT_EQ(found->WaterID, 5);
  EXPECT_FALSE(mxWBL_GetWB(&map, 2, &found));
  mxWBL_FreeList(&map);
  EXPECT_EQ(mxWBL_GetCount(&map), 0);

  // Ids a pixel cannot hold are refused.
  CReportCapture rep;
  EXPECT_FALSE(mxWBL_AddWB_ID(&map, 0, nullptr));
  // The low 16 bits of 65536 are 0, so in a 16-bit pixel this id would read as no water.
  EXPECT_FALSE(mxWBL_AddWB_ID(&map, 65536, nullptr));
  EXPECT_EQ(mxWBL_GetCount(&map), 0);
}

TEST(WaterBody, NullMapAndMissingList) {
  CReportCapture rep;
  // Counting is the quiet query: a null map and a map without a list both give 0 and no message.
  EXPECT_EQ(mxWBL_GetCount(nullptr), 0);
  CMapWrap map;
  EXPECT_EQ(mxWBL_GetCount(&map), 0);
  EXPECT_TRUE(rep.Errors().empty());
  CVarList* list = nullptr;
  EXPECT_FALSE(mxWBL_GetList(nullptr, &list));
  EXPECT_FALSE(mxWBL_AddWB(nullptr, nullptr));
  mxWM_DelWB_by_ID(nullptr, 1);
  // Callers of mxWBL_GetList add their own message after its own, so the three calls leave 1 + 2 +
  // 2 = 5 messages, inner before outer.
  EXPECT_EQ(rep.Errors(),
            Msgs({"mxWBL_GetList error:\r\n - invalid map handle", "mxWBL_GetList error:\r\n - invalid map handle",
                  "mxWBL_AddWB error:\r\n - cannot get WBL", "mxWBL_GetList error:\r\n - invalid map handle",
                  "mxWM_DelWB_by_ID error:\r\n - cannot get WBL"}));
}

TEST(WaterBody, XmlMemberFormRoundTrips) {
  ASSERT_TRUE(RegisterWaterBodyType());
  CReportCapture rep;
  CVar v;
  ASSERT_TRUE(v.Create(VarID_WaterBody, "wb"));
  auto* wb = v.As<CWaterBody>();
  ASSERT_NE(wb, nullptr);
  wb->Name = "North Sea";
  wb->WaterID = 12;
  wb->xCoord = -3;
  wb->yCoord = 40;
  wb->Type = 30;
  wb->WaterLevel = 12.5f;
  // 5 * 2^33 = 42949672960 needs more than 32 bits, so a count cut short anywhere on the way would
  // show.
  wb->nPixels = int64_t(5) << 33;
  std::string text;
  ASSERT_TRUE(Vornxml_WriteString(&v, text));
  // Byte-exact: member order, the level with six decimals.
  EXPECT_EQ(text,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<WaterBody name=\"wb\">\r\n"
            "\t<int name=\"WaterID\">12</int>\r\n\t<string name=\"Name\">North Sea</string>\r\n"
            "\t<int name=\"Type\">30</int>\r\n\t<float name=\"WaterLevel\">12.500000</float>\r\n"
            "\t<int64 name=\"nPixels\">42949672960</int64>\r\n\t<int name=\"xCoord\">-3</int>\r\n"
            "\t<int name=\"yCoord\">40</int>\r\n</WaterBody>\r\n");
  CVarList read;
  ASSERT_TRUE(Vornxml_ReadString(text, &read)) << rep.AllErrors();
  ASSERT_EQ(read.GetCount(), 1);
  EXPECT_TRUE(read.At(0)->IsSameAs(&v));
  std::string again;
  ASSERT_TRUE(Vornxml_WriteString(read.At(0), again));
  EXPECT_EQ(again, text);

  // An empty name is not written at all, and reads back empty.
  wb->Name.clear();
  ASSERT_TRUE(Vornxml_WriteString(&v, text));
  // The search is case-sensitive: the name attributes in the text are lower case, so "Name" could
  // match just the left-out member.
  EXPECT_EQ(text.find("Name"), std::string::npos) << text;
  CVarList unnamed;
  ASSERT_TRUE(Vornxml_ReadString(text, &unnamed));
  ASSERT_EQ(unnamed.GetCount(), 1);
  EXPECT_TRUE(unnamed.At(0)->IsSameAs(&v));
  EXPECT_TRUE(rep.Errors().empty()) << rep.AllErrors();
}

TEST(WaterBody, XmlWithoutNameAndTypeKeepsLow8Bits) {
  ASSERT_TRUE(RegisterWaterBodyType());
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<WaterBody name=\"wb\">\r\n"
      "\t<int name=\"WaterID\">4</int>\r\n\t<int name=\"Type\">287</int>\r\n"
      "\t<int64 name=\"nPixels\">8589934593</int64>\r\n</WaterBody>\r\n";
  CVarList read;
  ASSERT_TRUE(Vornxml_ReadString(text, &read));
  const CWaterBody* wb = read.At(0)->As<CWaterBody>();
  ASSERT_NE(wb, nullptr);
  EXPECT_EQ(wb->Name, "");
  EXPECT_EQ(wb->WaterID, 4);
  // 287 is 256 + 31, so keeping the low 8 bits leaves 31.
  EXPECT_EQ(wb->Type, 31);
  // 8589934593 is 2^33 + 1; cut to 32 bits it would read back as 1.
  EXPECT_EQ(wb->nPixels, 8589934593LL);
}

TEST(WaterBody, ListFileSaveAndLoad) {
  const std::string dir = TempDir("wbl_xml");
  const std::string mapFile = dir + "/world.wm.raw";
  CMapWrap map;
  FillIds(map, {3, 9});
  CWaterBody* wb = nullptr;
  ASSERT_TRUE(mxWBL_GetWB_by_ID(&map, 9, &wb));
  wb->Name = "Tarn";
  wb->WaterLevel = -4.25f;
  wb->nPixels = 123456789012LL;
  ASSERT_TRUE(mxWBL_SaveList(&map, mapFile.c_str()));
  // The list file takes its name from the map file with both endings dropped: world.wm.raw becomes
  // world.xml in the same folder.
  EXPECT_TRUE(std::filesystem::exists(dir + "/world.xml"));

  CMapWrap other;
  FillIds(other, {1});  // replaced by the file's list
  ASSERT_TRUE(mxWBL_LoadList(&other, mapFile.c_str()));
  ASSERT_EQ(mxWBL_GetCount(&other), 2);
  CWaterBody* got = nullptr;
  ASSERT_TRUE(mxWBL_GetWB_by_ID(&other, 9, &got));
  // Compares whole records; wb still points into the first map, which has to outlive this check.
  EXPECT_EQ(*got, *wb);

  // No list, no file.
  CMapWrap empty;
  EXPECT_FALSE(mxWBL_SaveList(&empty, (dir + "/none.raw").c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir + "/none.xml"));
}

TEST(WaterBody, OlderTextFormParses) {
  CMapWrap map;
  FillIds(map, {1});  // emptied by the text form
  // The text form is loaded by its own path, while the XML list is found from the name of the map
  // file.
  ASSERT_TRUE(mxWBL_LoadList(&map, VORN_TEST_DATA "/maphelpers/wbl_text.wbl"));
  ASSERT_EQ(mxWBL_GetCount(&map), 1);
  CWaterBody* wb = nullptr;
  ASSERT_TRUE(mxWBL_GetWB(&map, 0, &wb));
  EXPECT_EQ(wb->WaterID, 3);
  EXPECT_EQ(wb->Name, "Lake of Reeds");
  EXPECT_EQ(wb->WaterLevel, 12.5f);

  // It round-trips through the XML list file.
  const std::string mapFile = TempDir("wbl_text") + "/wm.raw";
  ASSERT_TRUE(mxWBL_SaveList(&map, mapFile.c_str()));
  CMapWrap back;
  ASSERT_TRUE(mxWBL_LoadList(&back, mapFile.c_str()));
  CWaterBody* got = nullptr;
  ASSERT_TRUE(mxWBL_GetWB(&back, 0, &got));
  EXPECT_EQ(*got, *wb);
}

TEST(WaterBody, TextFormDetails) {
  // The first Name comes before any id and has no record to go to. Keys match in either case (id,
  // NAME), and the unknown key Colour is passed over without ending the load.
  const std::string path = WriteTextFile("wbl_text2",
                                         "Name: ignored\nid: 2\nNAME: two\nnPxls: 9000000000\n"
                                         "Type: 30\nx: 17\ny: -4\nColour: red\nID: 2\n"
                                         "Level: 3.5\nID: 6\n");
  CMapWrap map;
  ASSERT_TRUE(mxWBL_LoadList(&map, path.c_str()));
  ASSERT_EQ(mxWBL_GetCount(&map), 2);
  CWaterBody* wb = nullptr;
  ASSERT_TRUE(mxWBL_GetWB_by_ID(&map, 2, &wb));
  EXPECT_EQ(wb->Name, "two");
  // 9000000000 is beyond 32 bits, so the text form has to read this value at 64-bit width.
  EXPECT_EQ(wb->nPixels, 9000000000LL);
  EXPECT_EQ(wb->Type, 30);
  EXPECT_EQ(wb->xCoord, 17);
  EXPECT_EQ(wb->yCoord, -4);
  EXPECT_EQ(wb->WaterLevel, 3.5f);  // the repeated id kept the current record
  EXPECT_FALSE(mxWBL_LoadList(&map, (path + ".missing").c_str()));
}

// Ids no record can take (0, past 16 bits, past 32 bits) are reported, and
// the values after them go nowhere rather than into the record before.
TEST(WaterBody, TextFormRefusesIdsNoPixelCanHold) {
  // 4294967299 is 2^32 + 3. Cut to 32 bits it would become 3, and the x after it would land in the
  // record that must stay untouched.
  const std::string path = WriteTextFile("wbl_text3",
                                         "ID: 3\nName: kept\nID: 0\nName: lost\nID: 65536\n"
                                         "Level: 9\nID: 4294967299\nx: 5\nID: -2\ny: 6\n");
  CMapWrap map;
  CReportCapture rep;
  // Refused ids do not fail the load; they show up only as messages, and the valid record is kept.
  ASSERT_TRUE(mxWBL_LoadList(&map, path.c_str()));
  ASSERT_EQ(mxWBL_GetCount(&map), 1);
  CWaterBody* wb = nullptr;
  ASSERT_TRUE(mxWBL_GetWB(&map, 0, &wb));
  EXPECT_EQ(wb->WaterID, 3);
  EXPECT_EQ(wb->Name, "kept");
  EXPECT_EQ(wb->WaterLevel, 0.0f);
  EXPECT_EQ(wb->xCoord, 0);
  EXPECT_EQ(wb->yCoord, 0);
  const std::string p = "mxWBL_AddWB_ID error:\r\n - invalid water ID ";
  // The messages give the ids as written in the file and in file order, so the range check sees
  // the full number before any narrowing.
  EXPECT_EQ(rep.Errors(), Msgs({p + "(0)", p + "(65536)", p + "(4294967299)", p + "(-2)"}));
}

}  // namespace
}  // namespace vorn
