// The format descriptor in the XML form of variable trees (formats.ini.xml).
#include <gtest/gtest.h>

#include "core/VarList.h"
#include "core/Xml.h"
#include "maps/FileConfig.h"
#include "maps/MapWrap.h"

namespace vorn {
namespace {

// Stores one format descriptor as XML text and reads it back into a second tree. SetUp registers
// the map variable types before it builds the tree, because the descriptor is itself a variable
// type. RoundTrip writes m_root to a string, reads that into m_back and looks the descriptor up
// there, so a test compares m_fc with an object that came from the text alone. The last test skips
// the writer and feeds in hand-made XML.
class FileConfigXmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterMapVarTypes();
    ASSERT_TRUE(m_root.Create(VarID_varlist, "Formats"));
    CVar* var = nullptr;
    // The dotted path creates the lists on the way: "Generic maps", in it "HF", and in that the
    // descriptor "TFM".
    ASSERT_TRUE(m_root.As<CVarList>()->GetOrCreateEx(VarID_FileConfig, "Generic maps.HF.TFM", &var));
    m_fc = var->As<CFileConfig>();
    m_fc->FullName = "Test raster";
    m_fc->FileExt = "tfm";
    m_fc->InfoStr = "Stores heights";
    m_fc->Default = true;
    // Set so that the round trip can show that this member does not come back.
    m_fc->Active = true;
    m_fc->Flags = FFF_NATIVE | FFF_MAPLOAD | FFF_MAPSAVE;
  }
  // Writes the tree and reads it back; the descriptor read, or null.
  CFileConfig* RoundTrip(std::string& text) {
    if (!Vornxml_WriteString(&m_root, text)) return nullptr;
    if (!Vornxml_ReadString(text, &m_back)) return nullptr;
    CVarList* formats = m_back.FindData<CVarList>("Formats");
    // The stored root arrives as an item of m_back, so this path starts below "Formats".
    return formats ? formats->FindData<CFileConfig>("Generic maps.HF.TFM") : nullptr;
  }

  CVar m_root;
  CFileConfig* m_fc = nullptr;
  CVarList m_back;
};

TEST_F(FileConfigXmlTest, PluginFormatWithOptionsRoundTrips) {
  m_fc->IsPluginFormat = true;
  m_fc->PluginName = "TestFormats";
  const bool yes = true;
  const int32_t quality = 90;
  ASSERT_TRUE(m_fc->SetOptionValue("InvertY", VarID_bool, &yes));
  ASSERT_TRUE(m_fc->SetOptionValue("Export.Quality", VarID_int, &quality));
  std::string text;
  CFileConfig* back = RoundTrip(text);
  ASSERT_NE(back, nullptr) << text;
  EXPECT_EQ(back->FullName, "Test raster");
  EXPECT_EQ(back->FileExt, "tfm");
  EXPECT_EQ(back->InfoStr, "Stores heights");
  EXPECT_TRUE(back->Default);
  EXPECT_EQ(back->Flags, FFF_NATIVE | FFF_MAPLOAD | FFF_MAPSAVE);
  EXPECT_TRUE(back->IsPluginFormat);
  EXPECT_EQ(back->PluginName, "TestFormats");
  EXPECT_FALSE(back->Active) << "run-time state is never stored";
  EXPECT_TRUE(back->GetOptionBool("InvertY"));
  int32_t q = 0;
  EXPECT_TRUE(back->GetOptionValue("Export.Quality", VarID_int, &q));
  EXPECT_EQ(q, 90);
  // Holds although Active is true here and false in the copy, so the comparison does not count
  // that member.
  EXPECT_TRUE(back->IsSameAs(m_fc));

  // Members in their stored order.
  const char* order[] = {"\"FullName\"", "\"FileExt\"",        "\"InfoStr\"",    "\"Default\"",
                         "\"Flags\"",    "\"IsPluginFormat\"", "\"PluginName\"", "<varlist name=\"Options\">"};
  size_t pos = text.find("<FileConfig name=\"TFM\">");
  ASSERT_NE(pos, std::string::npos) << text;
  for (const char* member : order) {
    const size_t next = text.find(member, pos);
    ASSERT_NE(next, std::string::npos) << member << "\n" << text;
    // The next search starts at this match, so a member written too early is not found and the
    // test fails.
    pos = next;
  }
}

TEST_F(FileConfigXmlTest, ProgramFormatWithoutOptionsWritesOnlyItsMembers) {
  std::string text;
  CFileConfig* back = RoundTrip(text);
  ASSERT_NE(back, nullptr) << text;
  // A false IsPluginFormat, an empty PluginName and an empty option list leave no trace in the
  // text.
  EXPECT_EQ(text.find("IsPluginFormat"), std::string::npos);
  EXPECT_EQ(text.find("PluginName"), std::string::npos);
  EXPECT_EQ(text.find("\"Options\""), std::string::npos);
  EXPECT_FALSE(back->IsPluginFormat);
  EXPECT_EQ(back->FullName, "Test raster");
  CVarList* options = nullptr;
  // Asking for the options succeeds without stored ones and gives an empty list, not null.
  ASSERT_TRUE(back->GetOptionList(&options));
  EXPECT_EQ(options->GetCount(), 0);
}

TEST_F(FileConfigXmlTest, MissingMembersKeepTheDefaults) {
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<varlist name=\"Formats\">\r\n"
      "\t<FileConfig name=\"PNG\">\r\n"
      "\t\t<string name=\"FileExt\">png</string>\r\n"
      "\t</FileConfig>\r\n"
      "</varlist>\r\n";
  ASSERT_TRUE(Vornxml_ReadString(text, &m_back));
  CFileConfig* fc = m_back.FindData<CFileConfig>("Formats.PNG");
  ASSERT_NE(fc, nullptr);
  EXPECT_EQ(fc->FileExt, "png");
  // The element holds FileExt alone, so the other members keep what a new descriptor starts with.
  EXPECT_EQ(fc->FullName, "Unknown format");
  EXPECT_EQ(fc->Flags, FFF_ALL);
  EXPECT_FALSE(fc->Default);
}

}  // namespace
}  // namespace vorn
