/*
 * Checks the display schemes: their defaults, copies, contour line drawing, the built-in set and
 * the ini text. The resource types are registered before each test, because the lists and
 * variables create schemes by type ID. FormatSchemesIni and ParseSchemesIni are tested as a pair:
 * text is written, parsed into a fresh list and written again, and both texts must agree. Where
 * messages matter, a CResCapture is set up before the parser runs, so that it sees what is
 * reported.
 */
#include <gtest/gtest.h>

#include "core/VarFactory.h"
#include "core/VarList.h"
#include "project/resources/ResourceTypes.h"
#include "project/resources/Scheme.h"
#include "project/resources/SchemeFile.h"
#include "support/core/ResCapture.h"

namespace vorn {
namespace {

class SchemeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(RegisterResourceTypes()); }
};

// Gives the list entry and m_Name the same text: FindData looks a scheme up by its entry name,
// while m_Name is a field of the scheme itself. Returns null if the entry cannot be created, after
// marking the test as failed.
CSchemeDM* AddScheme(CVarList& list, const char* name) {
  CSchemeDM* s = nullptr;
  EXPECT_TRUE(list.CreateData(VarID_SchemeDM, name, &s));
  if (s) s->m_Name = name;
  return s;
}

TEST_F(SchemeTest, NewDesignMapSchemeIsUnnamedAndZero) {
  CSchemeDM s;
  EXPECT_EQ(s.m_Name, "Unnamed Scheme");
  EXPECT_FALSE(s.m_BuiltIn);
  // Only slots that have a layer name are visited. A slot without one, such as 2, is not covered
  // by this loop.
  for (const auto& n : kSchemeLayerNames) {
    EXPECT_EQ(s.m_Layers[n.slot].schemeId, 0);
    EXPECT_EQ(s.m_Layers[n.slot].r, 0);
    EXPECT_EQ(s.m_Layers[n.slot].textFlag, 0);
  }
}

TEST_F(SchemeTest, CopyTakesTheUnnamedSlotsToo) {
  CVar a, b;
  ASSERT_TRUE(a.Create(VarID_SchemeDM, "A"));
  CSchemeDM* s = a.As<CSchemeDM>();
  // Slot 2 has no layer name, so the ini text would drop it; a copy has to carry it all the same.
  s->m_Layers[2].schemeId = 7;
  s->m_Layers[9].r = 99;
  s->m_BuiltIn = true;
  ASSERT_TRUE(a.CopyTo(&b));
  const CSchemeDM* c = b.As<CSchemeDM>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->m_Layers[2].schemeId, 7);
  EXPECT_EQ(c->m_Layers[9].r, 99);
  EXPECT_TRUE(c->m_BuiltIn);
}

TEST_F(SchemeTest, NewContourLineDrawsBlackEvery100m) {
  CSchemeHF hf;
  hf.AddContourLine();
  uint8_t rgb[3] = {50, 60, 70};
  // A pixel at 250 m between neighbours at 190 and 310: the 200 m line.
  EXPECT_TRUE(ApplyContourLines(hf, 250.0f, 190.0f, 310.0f, 250.0f, 250.0f, rgb));
  EXPECT_EQ(rgb[0], 0);
  EXPECT_EQ(rgb[1], 0);
  EXPECT_EQ(rgb[2], 0);
  // No line between 210 and 290 near 250.
  uint8_t keep[3] = {50, 60, 70};
  // The other pair, 240 and 260, encloses no multiple of 100 either. The result is then false and
  // the pixel has to keep its colour.
  EXPECT_FALSE(ApplyContourLines(hf, 250.0f, 210.0f, 290.0f, 240.0f, 260.0f, keep));
  EXPECT_EQ(keep[0], 50);
}

// An additive line adds its components to the pixel instead of replacing it. With -10 each, 100
// becomes 90, 5 would become -5 and is held at 0, and 10 lands on 0 exactly. Without the limit, -5
// stored in a byte would wrap to 251.
TEST_F(SchemeTest, AdditiveLineDarkensWithoutGoingBelowZero) {
  CSchemeHF hf;
  CContourLine* line = hf.AddContourLine();
  line->m_Additive = 1;
  line->m_R = line->m_G = line->m_B = -10;
  uint8_t rgb[3] = {100, 5, 10};
  EXPECT_TRUE(ApplyContourLines(hf, 150.0f, 50.0f, 150.0f, 150.0f, 150.0f, rgb));
  EXPECT_EQ(rgb[0], 90);
  EXPECT_EQ(rgb[1], 0);
  EXPECT_EQ(rgb[2], 0);
}

TEST_F(SchemeTest, FirstMatchingLineWinsAndDisabledOrOutOfRangeLinesAreSkipped) {
  CSchemeHF hf;
  // The two lines that must not draw carry red values of 1 and 2, so a wrong red tells which of
  // them was used. The neighbours at -150 and -50 enclose the single line at -100, which sets blue
  // to 220.
  CContourLine* off = hf.AddContourLine();
  off->m_Enabled = 0;
  off->m_R = 1;
  CContourLine* high = hf.AddContourLine();
  high->m_MinAlt = 1000.0f;
  high->m_R = 2;
  CContourLine* sea = hf.AddContourLine();
  sea->m_Single = true;
  sea->m_Level = -100.0f;
  sea->m_B = 220;
  uint8_t rgb[3] = {0, 0, 0};
  EXPECT_TRUE(ApplyContourLines(hf, -150.0f, -150.0f, -50.0f, -150.0f, -150.0f, rgb));
  EXPECT_EQ(rgb[2], 220);
  EXPECT_EQ(rgb[0], 0);
}

TEST_F(SchemeTest, DefaultSchemesAreMade) {
  CVarList display;
  ASSERT_TRUE(MakeDefaultSchemes(display));
  const CVarList* hfList = display.FindData<CVarList>("Schemes.HF");
  const CVarList* dmList = display.FindData<CVarList>("Schemes.DM");
  ASSERT_NE(hfList, nullptr);
  ASSERT_NE(dmList, nullptr);
  const CSchemeHF* hf = hfList->FindData<CSchemeHF>("Default Scheme");
  ASSERT_NE(hf, nullptr);
  EXPECT_TRUE(hf->m_ShowContours);
  EXPECT_FALSE(hf->m_GradientColouring);
  ASSERT_EQ(hf->m_ContourLines.GetCount(), 6);
  const CContourLine* second = hf->m_ContourLines.At(1)->As<CContourLine>();
  EXPECT_FALSE(second->m_Single);
  EXPECT_EQ(second->m_Interval, 1000.0f);
  EXPECT_EQ(second->m_B, -100);
  EXPECT_EQ(second->m_Additive, 1);
  // A single line is placed by its level. Its interval still holds 100, the spacing a new line
  // draws with.
  const CContourLine* fifth = hf->m_ContourLines.At(4)->As<CContourLine>();
  EXPECT_TRUE(fifth->m_Single);
  EXPECT_EQ(fifth->m_Level, -100.0f);
  EXPECT_EQ(fifth->m_Interval, 100.0f);

  ASSERT_EQ(dmList->GetCount(), 2);
  const CSchemeDM* def = dmList->FindData<CSchemeDM>("Default Scheme");
  const CSchemeDM* classic = dmList->FindData<CSchemeDM>("Classic Scheme");
  ASSERT_NE(def, nullptr);
  ASSERT_NE(classic, nullptr);
  EXPECT_TRUE(def->m_BuiltIn && classic->m_BuiltIn);
  EXPECT_EQ(def->m_Layers[0].schemeId, 2);
  EXPECT_EQ(def->m_Layers[0].g, 128);
  EXPECT_EQ(classic->m_Layers[0].g, 200);
  EXPECT_EQ(def->m_Layers[8].schemeId, 41);
  EXPECT_EQ(classic->m_Layers[8].schemeId, 0);
  EXPECT_EQ(def->m_Layers[7].logPalette, 1);
  EXPECT_EQ(def->m_Layers[7].textFlag, 1);
  EXPECT_EQ(classic->m_Layers[15].schemeId, 40);
  EXPECT_EQ(classic->m_Layers[2].r, 150);
  // Made again at every start: still two.
  ASSERT_TRUE(MakeDefaultSchemes(display));
  EXPECT_EQ(display.FindData<CVarList>("Schemes.DM")->GetCount(), 2);
}

// Built-in schemes are left out of the file, since MakeDefaultSchemes makes them again. With no
// others in the list, only the two header lines remain.
TEST_F(SchemeTest, BuiltInsOnlyWriteTheHeaderAlone) {
  CVarList display;
  ASSERT_TRUE(MakeDefaultSchemes(display));
  EXPECT_EQ(FormatSchemesIni(*display.FindData<CVarList>("Schemes.DM")),
            "Vorn Display Scheme Index\nVersion:\tRelease 2.3\n");
}

TEST_F(SchemeTest, FileTextByteExactAndReadBack) {
  CVarList list;
  CSchemeDM* s = AddScheme(list, "Mine");
  // The values stand in the order ID, r, g, b, log palette, text flag, text priority, overlay
  // mode. Red is 0 and is left out as well, so of the colours only g appears in the text.
  s->m_Layers[0] = SSchemeLayer{3, 0, 5, -7, 1, 0, 0, 2};  // a negative blue is not written
  s->m_Layers[1].r = -4;                                   // id 0 and no text flag: not written
  // The ID is 0, but the text flag alone is enough for the layer to be written.
  s->m_Layers[7] = SSchemeLayer{0, 0, 0, 0, 0, 1, 4, 0};
  s->m_Layers[12] = SSchemeLayer{1, 10, 20, 30, 0, 1, 0, 1};
  s->m_Layers[2].schemeId = 9;  // no name: never written
  AddScheme(list, "Empty");
  const std::string text = FormatSchemesIni(list);
  EXPECT_EQ(text,
            "Vorn Display Scheme Index\nVersion:\tRelease 2.3\n"
            "\n\nScheme type:\tDM"
            "\n\nScheme name:\tMine"
            "\n\nLayer name:\tAlt\nLayer scheme ID:\t3\ng:\t5\nLog palette:\tTRUE\nOverlay mode:\t2"
            "\n\nLayer name:\tLakes\nText flag:\tTRUE\nText priority:\t4"
            "\n\nLayer name:\tPlateau\nLayer scheme ID:\t1\nr:\t10\ng:\t20\nb:\t30\nOverlay "
            "mode:\t1\nText flag:\tTRUE"
            "\n\nScheme name:\tEmpty");

  // Read back from the CR LF form of the file.
  std::string crlf;
  // The parser must drop the CR at each line end; otherwise the name would be read as "Mine" plus
  // a CR and the lookup below would fail.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  CVarList read;
  CResCapture cap;
  ParseSchemesIni(crlf, read);
  EXPECT_TRUE(cap.Errors().empty());
  ASSERT_EQ(read.GetCount(), 2);
  const CSchemeDM* mine = read.FindData<CSchemeDM>("Mine");
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->m_Layers[0].schemeId, 3);
  EXPECT_EQ(mine->m_Layers[0].r, 0);
  EXPECT_EQ(mine->m_Layers[0].g, 5);
  // What the writer left out comes back as 0: the -7 here, the -4 in slot 1 and the 9 in slot 2. A
  // round trip through the file is therefore not a full copy.
  EXPECT_EQ(mine->m_Layers[0].b, 0);
  EXPECT_EQ(mine->m_Layers[0].logPalette, 1);
  EXPECT_EQ(mine->m_Layers[0].overlayMode, 2);
  EXPECT_EQ(mine->m_Layers[1].r, 0);
  EXPECT_EQ(mine->m_Layers[7].textPriority, 4);
  EXPECT_EQ(mine->m_Layers[12].b, 30);
  EXPECT_EQ(mine->m_Layers[2].schemeId, 0);
  EXPECT_FALSE(mine->m_BuiltIn);
  const CSchemeDM* empty = read.FindData<CSchemeDM>("Empty");
  ASSERT_NE(empty, nullptr);
  for (const auto& l : empty->m_Layers) EXPECT_EQ(l.schemeId, 0);
  // And written again: the same text.
  EXPECT_EQ(FormatSchemesIni(read), text);
}

// Layer names and the value "true" are matched without regard to case too: "sea" finds slot 1, the
// layer written as "Sea" elsewhere.
TEST_F(SchemeTest, KeysIgnoreCaseAndNamesAreTrimmed) {
  CVarList read;
  ParseSchemesIni(
      "Vorn Display Scheme Index\nVersion:\tRelease 2.3\n\nSCHEME TYPE:\tDM\n\n"
      "scheme name:\t  Spaced Out  \nlayer NAME:\tsea\nLAYER SCHEME ID:\t12\nlog palette:\ttrue\n",
      read);
  const CSchemeDM* s = read.FindData<CSchemeDM>("Spaced Out");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_Name, "Spaced Out");
  EXPECT_EQ(s->m_Layers[1].schemeId, 12);
  EXPECT_EQ(s->m_Layers[1].logPalette, 1);
}

// A name with a NUL byte ends there, trimmed like any name: written and read
// back it stays the same scheme.
TEST_F(SchemeTest, NameEndsAtANulByte) {
  CVarList read;
  const char text[] = "Scheme type:\tDM\nScheme name:\tTwo \0\0words\nLayer name:\tSea\nLayer scheme ID:\t3\n";
  // The length is passed because a string built from the pointer alone would stop at the first
  // NUL. The -1 leaves out the terminator of the literal. "Two " is cut at the NUL and then
  // trimmed to "Two".
  ParseSchemesIni(std::string(text, sizeof text - 1), read);
  const CSchemeDM* s = read.FindData<CSchemeDM>("Two");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_Name, "Two");
  const std::string written = FormatSchemesIni(read);
  EXPECT_NE(written.find("\n\nScheme name:\tTwo\n\nLayer name:\tSea"), std::string::npos) << written;
  CVarList again;
  ParseSchemesIni(written, again);
  EXPECT_EQ(FormatSchemesIni(again), written);
}

// After a refused name the parser has no scheme to fill, so the layer and values that follow must
// be dropped until the next scheme name. The built-in keeps ID 2 and red 128 instead of taking 77
// and 5, and "After" is read normally as the third entry.
TEST_F(SchemeTest, DuplicateNameIsRefusedAndItsValuesGoNowhere) {
  CVarList display;
  ASSERT_TRUE(MakeDefaultSchemes(display));
  CVarList* dm = display.FindData<CVarList>("Schemes.DM");
  CResCapture cap;
  // Under AddressSanitizer this would catch values read into a freed scheme.
  ParseSchemesIni(
      "Scheme type:\tDM\nScheme name:\tDefault Scheme\nLayer name:\tAlt\nLayer scheme ID:\t77\n"
      "r:\t5\nText flag:\tTRUE\nScheme name:\tAfter\nLayer name:\tSea\nr:\t9\n",
      *dm);
  EXPECT_TRUE(cap.ErrorContains("already in use"));
  ASSERT_EQ(dm->GetCount(), 3);
  const CSchemeDM* builtIn = dm->FindData<CSchemeDM>("Default Scheme");
  ASSERT_NE(builtIn, nullptr);
  EXPECT_TRUE(builtIn->m_BuiltIn);
  EXPECT_EQ(builtIn->m_Layers[0].schemeId, 2);
  EXPECT_EQ(builtIn->m_Layers[0].r, 128);
  const CSchemeDM* after = dm->FindData<CSchemeDM>("After");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->m_Layers[1].r, 9);
}

// The red value comes before any layer name, so it has no slot to go to and is reported by its
// value, tab included. An unknown key is reported by the key itself.
TEST_F(SchemeTest, ValuesWithoutLayerAndUnknownKeysAreReported) {
  CVarList read;
  CResCapture cap;
  ParseSchemesIni("Scheme type:\tDM\nScheme name:\tX\nr:\t5\nLayer name:\tNoSuch\ng:\t6\nBogus:\t1\n", read);
  EXPECT_TRUE(cap.HasError("CVornApp::LoadSchemesIni error:\r\n - unrecognised string '\t5'"));
  EXPECT_TRUE(cap.HasError("CVornApp::LoadSchemesIni error:\r\n - unrecognised string 'Bogus'"));
  const CSchemeDM* x = read.FindData<CSchemeDM>("X");
  ASSERT_NE(x, nullptr);
  for (const auto& l : x->m_Layers) EXPECT_EQ(l.r + l.g, 0);
}

// The parser takes in nothing until it meets scheme type DM. Type HF does not start it, so both
// names are passed over without a message.
TEST_F(SchemeTest, LinesBeforeDesignMapModeAreIgnored) {
  CVarList read;
  CResCapture cap;
  ParseSchemesIni("Scheme name:\tEarly\nr:\t5\nScheme type:\tHF\nScheme name:\tStill\n", read);
  EXPECT_EQ(read.GetCount(), 0);
  EXPECT_TRUE(cap.Errors().empty());
}

TEST_F(SchemeTest, HeightfieldSchemeCopyTakesTheLines) {
  CVar a, b;
  ASSERT_TRUE(a.Create(VarID_SchemeHF, "A"));
  CSchemeHF* s = a.As<CSchemeHF>();
  s->m_GradientColouring = true;
  s->AddContourLine()->m_Interval = 50.0f;
  s->AddContourLine()->m_R = 3;
  ASSERT_TRUE(a.CopyTo(&b));
  const CSchemeHF* c = b.As<CSchemeHF>();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->m_GradientColouring);
  ASSERT_EQ(c->m_ContourLines.GetCount(), 2);
  EXPECT_EQ(c->m_ContourLines.At(0)->As<CContourLine>()->m_Interval, 50.0f);
  EXPECT_EQ(c->m_ContourLines.At(1)->As<CContourLine>()->m_R, 3);

  // Copied back over a scheme that has lines of its own: the source's lines
  // replace them.
  b.As<CSchemeHF>()->AddContourLine()->m_G = 7;
  // The source comes before the destination, and the copy is made in place, so s stays valid. The
  // target had two lines and the source has three: the count must be 3, where appending would give
  // 5.
  ASSERT_TRUE(VARFAC_CopyValues(VarID_SchemeHF, b.As<CSchemeHF>(), a.As<CSchemeHF>()));
  ASSERT_EQ(s->m_ContourLines.GetCount(), 3);
  EXPECT_EQ(s->m_ContourLines.At(2)->As<CContourLine>()->m_G, 7);
}

}  // namespace
}  // namespace vorn
