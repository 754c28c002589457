// Window settings per DPI, standard fonts and localised strings.
#include <gtest/gtest.h>

#include "app/SettingsTestUtil.h"
#include "app/VornApp.h"
#include "core/ComboSelector.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "support/app/AppFixture.h"

namespace vorn {
namespace {

using DisplaySettingsTest = SettingsAppTest;

// The 96-DPI item is the base from which another resolution is filled in: 400 * 120 / 96 = 500.
// The result replaces the caller's default of 300 and is stored under 120DPI, so the scaling
// happens on the first request only.
TEST_F(DisplaySettingsTest, IntScaledOnceFrom96DPI) {
  int32_t v96 = 400;
  ASSERT_TRUE(App().SetWndSetting(2, 96, "MapSel.cx", VarID_int, &v96));
  int32_t v = 300;
  EXPECT_TRUE(App().GetWndSetting(2, 120, "MapSel.cx", VarID_int, &v, true, true));
  EXPECT_EQ(v, 500);
  EXPECT_EQ(App().Settings().GetAppValueOr<int32_t>("Display.Windows.Dialogs.120DPI.MapSel.cx", 0), 500);
  // The second call takes the stored value; the 96-DPI item no longer counts.
  v96 = 800;
  // Scaling again from the new base of 800 would give 1000; a result of 500 shows that the stored
  // 120-DPI item wins.
  App().SetWndSetting(2, 96, "MapSel.cx", VarID_int, &v96);
  v = 300;
  EXPECT_TRUE(App().GetWndSetting(2, 120, "MapSel.cx", VarID_int, &v, true, true));
  EXPECT_EQ(v, 500);
  EXPECT_EQ(Reported(), "");
}

// 200 * 144 / 96 = 300 does not fit in a byte. The result stops at 255 instead of wrapping round
// to 44, both in the caller's variable and in the stored item.
TEST_F(DisplaySettingsTest, ByteClampedAt255) {
  uint8_t b96 = 200;
  ASSERT_TRUE(App().SetWndSetting(0, 96, "Banner.Alpha", VarID_byte, &b96));
  uint8_t b = 10;
  EXPECT_TRUE(App().GetWndSetting(0, 144, "Banner.Alpha", VarID_byte, &b, true, true));
  EXPECT_EQ(b, 255);
  EXPECT_EQ(App().Settings().GetAppValueOr<uint8_t>("Display.Windows.Common.144DPI.Banner.Alpha", 0), 255);
}

// 1.5 * 192 / 96 = 3.0, compared with a tolerance because the result is a float.
TEST_F(DisplaySettingsTest, FloatScales) {
  float f96 = 1.5f;
  App().SetWndSetting(1, 96, "Pane.Ratio", VarID_float, &f96);
  float f = 0;
  EXPECT_TRUE(App().GetWndSetting(1, 192, "Pane.Ratio", VarID_float, &f, true, true));
  EXPECT_FLOAT_EQ(f, 3.0f);
}

// With no 96-DPI item to scale from, the call returns false and reports it, yet it still stores
// the caller's 300 under 120DPI.
TEST_F(DisplaySettingsTest, No96DPIItemKeepsTheDefault) {
  int32_t v = 300;
  EXPECT_FALSE(App().GetWndSetting(2, 120, "Lonely.cx", VarID_int, &v, true, true));
  EXPECT_EQ(v, 300);
  EXPECT_EQ(Reported(), "CVornApp::GetWndSetting error:\r\n - cannot interpolate from 96DPI (4)\r\n\r\n");
  App().Log().GetEventLog().Clear();
  // A different default tells the two sources apart: 300 can now come only from the item that the
  // failed call stored.
  v = 1;
  EXPECT_TRUE(App().GetWndSetting(2, 120, "Lonely.cx", VarID_int, &v, true, true));
  EXPECT_EQ(v, 300);  // unscaled default, found by the second call
  EXPECT_EQ(Reported(), "");
}

// A bool has no scaled form. The two values differ on purpose: the 96-DPI item is false and the
// caller's default is true, so true in both the variable and the 120DPI item shows that the base
// was not copied across unscaled.
TEST_F(DisplaySettingsTest, TypeThatCannotScaleKeepsTheDefault) {
  bool on96 = false;
  App().SetWndSetting(2, 96, "Flag", VarID_bool, &on96);
  bool on = true;
  EXPECT_FALSE(App().GetWndSetting(2, 120, "Flag", VarID_bool, &on, true, true));
  EXPECT_TRUE(on);
  EXPECT_EQ(Reported(), "CVornApp::GetWndSetting error:\r\n - cannot interpolate from 96DPI (5)\r\n\r\n");
  EXPECT_TRUE(App().Settings().GetAppValueOr<bool>("Display.Windows.Dialogs.120DPI.Flag", false));
}

TEST_F(DisplaySettingsTest, UnscaledCases) {
  // The DPI picks the sub-list: -1 goes to DLU, 0 goes straight into the class's own list, and 96
  // goes to 96DPI. None of these is scaled, so creating the item from the default succeeds without
  // a 96-DPI base and without a report.
  struct {
    int dpi;
    const char* path;
  } cases[] = {{-1, "Display.Windows.Dialogs.DLU.Gap"},
               {0, "Display.Windows.Dialogs.Gap"},
               {96, "Display.Windows.Dialogs.96DPI.Gap"}};
  for (const auto& c : cases) {
    int32_t v = 7;
    EXPECT_TRUE(App().GetWndSetting(2, c.dpi, "Gap", VarID_int, &v, true, true)) << c.dpi;
    EXPECT_EQ(App().Settings().GetAppValueOr<int32_t>(c.path, 0), 7) << c.path;
  }
  EXPECT_EQ(Reported(), "");
}

TEST_F(DisplaySettingsTest, MissingWithoutCreateIsSilentAndErrors) {
  int32_t v = 5;
  // With the create flag off, an absent item is an ordinary answer: false, the variable left alone
  // and nothing reported.
  EXPECT_FALSE(App().GetWndSetting(2, 96, "Absent", VarID_int, &v, false, true));
  EXPECT_EQ(v, 5);
  EXPECT_EQ(Reported(), "");
  // The class indexes used here run from 0 to 2, so 3 and -1 lie just outside at either end. Both
  // the getter and the setter refuse them with a report.
  EXPECT_FALSE(App().GetWndSetting(3, 96, "X", VarID_int, &v, true, true));
  EXPECT_FALSE(App().SetWndSetting(-1, 96, "X", VarID_int, &v));
  // Stored as an int and then asked for as a float: the item is found, but the stored type has to
  // match the requested one, and no conversion is tried.
  App().SetWndSetting(2, 96, "Typed", VarID_int, &v);
  float f = 0;
  EXPECT_FALSE(App().GetWndSetting(2, 96, "Typed", VarID_float, &f, true, true));
  EXPECT_EQ(Reported(),
            "CVornApp::GetWndSetting error:\r\n - invalid window class\r\n\r\n"
            "CVornApp::SetWndSetting error:\r\n - invalid window class\r\n\r\n"
            "CVornApp::GetWndSetting error:\r\n - incorrect type\r\n\r\n");
}

TEST_F(DisplaySettingsTest, StandardFont) {
  // The first request also creates the font's settings with their defaults, which the next checks
  // read. A null name stands for "StdFont". Null is the answer as long as UseSystemFont is true.
  EXPECT_EQ(App().GetStdFont(nullptr), nullptr);  // the system's font by default
  EXPECT_TRUE(App().Settings().GetAppValueOr<bool>("Display.Windows.Common.Fonts.StdFont.UseSystemFont", false));
  EXPECT_EQ(App().Settings().GetAppValueOr<std::string>("Display.Windows.Common.Fonts.StdFont.FontFamily", ""),
            "Times New Roman");
  EXPECT_EQ(App().Settings().GetAppValueOr<int32_t>("Display.Windows.Common.Fonts.StdFont.Weight", 0), 400);
  bool off = false;
  App().SetAppValue("Display.Windows.Common.Fonts.StdFont.UseSystemFont", VarID_bool, &off);
  const CStdFont* font = App().GetStdFont(nullptr);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Desc().height, 15);
  EXPECT_EQ(font->Desc().width, 5);
  EXPECT_EQ(font->Desc().family, "Times New Roman");
  EXPECT_FALSE(font->Desc().italic);
  // Made once per name and process.
  int32_t h = 30;
  // The font object is kept under Display.FontHandles, so a height changed after it was made has
  // no effect: the same pointer comes back, still 15 high.
  App().SetAppValue("Display.Windows.Common.Fonts.StdFont.Height", VarID_int, &h);
  EXPECT_EQ(App().GetStdFont("StdFont"), font);
  EXPECT_EQ(font->Desc().height, 15);
  EXPECT_TRUE(App().AppVarExists("Display.FontHandles.StdFont"));
  EXPECT_EQ(Reported(), "");
}

// The GUI's display metrics make the native font and take it back.
class CFontMetrics : public CHeadlessUi {
 public:
  void* CreateFont(const SStdFontDesc&) override {
    ++created;
    return new int(1);
  }
  void DestroyFont(void* p) override {
    ++destroyed;
    delete static_cast<int*>(p);
  }
  int created = 0, destroyed = 0;
};

// Ownership of a native font: made once through the installed host UI, and given back through it
// when the settings tree drops the font item.
TEST_F(DisplaySettingsTest, FontThroughTheGuisDisplayMetrics) {
  CFontMetrics metrics;
  int& created = metrics.created;
  int& destroyed = metrics.destroyed;
  SetHostUi(&metrics);
  bool off = false;
  App().SetAppValue("Display.Windows.Common.Fonts.Title.UseSystemFont", VarID_bool, &off);
  const CStdFont* font = App().GetStdFont("Title");
  ASSERT_NE(font, nullptr);
  EXPECT_NE(font->Native(), nullptr);
  EXPECT_EQ(created, 1);
  // Deleting the tree destroys the font, so the font pointer must not be used from here on. The
  // metrics object must still be installed at this point to take the native handle back.
  App().AppVarList.DeleteAll();
  EXPECT_EQ(destroyed, 1);
  // The metrics object is local to this test, so it is uninstalled before it goes out of scope and
  // the fixture shuts the application down.
  SetHostUi(nullptr);
}

// The options are the names of the lists under Strings, so adding a string for a language is
// enough to offer that language.
TEST_F(DisplaySettingsTest, LanguageOptionsFromTheStringsLists) {
  std::string hello = "Hello";
  App().SetAppValue("Strings.en-au.Hello", VarID_string, &hello);
  App().SetAppValue("Strings.de.Hello", VarID_string, &hello);
  App().SetAppValue("Strings.fr.Hello", VarID_string, &hello);
  std::string lang;
  ASSERT_TRUE(App().GetLanguage(lang));
  EXPECT_EQ(lang, "en-au");
  CComboSelector sel;
  ASSERT_TRUE(App().GetAppValue("Local.Language", VarID_combosel, &sel));
  EXPECT_EQ(sel.Options, "en-au|de|fr");
  EXPECT_EQ(sel.Selection, "en-au");
  // Differs from the list name "de" only in case. The selection keeps its own spelling, moves to
  // the front and takes the place of "de", so the options still number three.
  sel.Selection = "DE";
  App().SetAppValue("Local.Language", VarID_combosel, &sel);
  ASSERT_TRUE(App().GetLanguage(lang));
  App().GetAppValue("Local.Language", VarID_combosel, &sel);
  EXPECT_EQ(sel.Options, "DE|en-au|fr");  // the selection first, compared ignoring case
}

TEST_F(DisplaySettingsTest, StringsPerLanguage) {
  std::string text = "Welcome";
  // Without the create flag a missing string is just false; with it, the caller's text becomes the
  // stored string of the current language.
  EXPECT_FALSE(App().GetString("Intro", text, false));
  EXPECT_TRUE(App().GetString("Intro", text, true));
  EXPECT_EQ(App().Settings().GetAppValueOr<std::string>("Strings.en-au.Intro", ""), "Welcome");
  CComboSelector sel;
  sel.Selection = "de";
  App().SetAppValue("Local.Language", VarID_combosel, &sel);
  std::string other = "Willkommen";
  EXPECT_TRUE(App().GetString("Intro", other, true));
  EXPECT_EQ(other, "Willkommen");  // created again for the new language
  EXPECT_TRUE(App().SetString("Intro", "Hallo"));
  std::string got;
  EXPECT_TRUE(App().GetString("Intro", got, false));
  EXPECT_EQ(got, "Hallo");
  // A null text deletes the string, and only for the selected language.
  EXPECT_TRUE(App().SetString("Intro", nullptr));
  EXPECT_FALSE(App().AppVarExists("Strings.de.Intro"));
  EXPECT_TRUE(App().AppVarExists("Strings.en-au.Intro"));  // the other language keeps it
  EXPECT_TRUE(App().SetString("Intro", nullptr));          // missing is no error
  EXPECT_FALSE(App().GetString(nullptr, got, true));
  EXPECT_FALSE(App().SetString(nullptr, "x"));
  EXPECT_EQ(Reported(), "");
}

}  // namespace
}  // namespace vorn
