// The entry: the registration table and menu item, the real loader, and
// the viewer functions in a process without a widget application.
#include <dlfcn.h>

#include "CorvaleFixture.h"
#include "extensions/registry/Registry.h"
#include "support/extensions/LoaderHost.h"

namespace vorn::test {
namespace {

using Proto = std::vector<std::pair<int32_t, std::string>>;

// Runs the entry against the fake host, which keeps what is registered, and compares name, export,
// return type and argument list row by row, then the one menu item.
TEST_F(CorvaleTest, RegistersTheTableWithItsOwnPrototypesAndTheMenuItem) {
  ASSERT_TRUE(ExtInitPlugin(&CFakeHost::Lookup, host.ID()));
  const Proto none;
  const struct {
    const char* name;
    const char* exportName;
    int32_t returnType;
    Proto proto;
  } rows[] = {
      {"Corvale.DoModal", "ExtDoModal", 3, none},
      {"Corvale.ShowWnd", "ExtOpenWnd", 3, none},
      {"Corvale.HideWnd", "ExtCloseWnd", 3, none},
      {"Corvale.ToggleWnd", "ExtToggleWnd", 3, none},
      {"Corvale.IsShown", "ExtIsOpen", 3, none},
      {"Corvale.SetCameraPos", "ExtSetCameraPos", 3, {{9, "x"}, {9, "y"}, {9, "z"}, {9, "AzimDeg"}, {9, "ElevDeg"}}},
      {"Corvale.SetClipPlanes", "ExtSetClipPlanes", 3, {{9, "NearClip"}, {9, "FarClip"}}},
      {"Corvale.LoadMesh", "ExtLoadMesh", 3, {{25, "hVertBuffer"}, {25, "hFaceBuffer"}, {25, "hNormBuffer"}}},
      // After LoadMesh: no argument carried over from it.
      {"Corvale.CalcNormals", "ExtCalcNormals", 3, none},
      {"Corvale.ViewHF", "ExtViewHF", 1, none},
  };
  // Asserted, because the loop below indexes both lists up to the same length. The comparison is
  // by position, so the order of registration counts too.
  ASSERT_EQ(host.registered.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(host.registered[i].fullName, rows[i].name);
    EXPECT_EQ(host.registered[i].exportName, rows[i].exportName);
    EXPECT_EQ(host.registered[i].returnType, rows[i].returnType);
    EXPECT_EQ(host.registered[i].prototype, rows[i].proto);
  }
  ASSERT_EQ(host.insertedItems.size(), 1u);
  EXPECT_EQ(host.insertedItems[0].funcName, "ViewHF");
  EXPECT_EQ(host.insertedItems[0].menuText, "View heightfield mesh");
  EXPECT_FALSE(host.insertedItems[0].runInThread);
  EXPECT_TRUE(host.reports.empty());
}

TEST_F(CorvaleTest, ARefusedRegistrationStopsNoneOfTheOthers) {
  host.refuseRegistration = {"Corvale.ShowWnd", "Corvale.SetCameraPos"};
  ASSERT_TRUE(ExtInitPlugin(&CFakeHost::Lookup, host.ID()));
  // Ten rows less the two refused. ViewHF comes last in the table, so finding it at the end shows
  // that the entry went on past both refusals.
  EXPECT_EQ(host.registered.size(), 8u);
  EXPECT_EQ(host.registered.back().fullName, "Corvale.ViewHF");
  EXPECT_EQ(host.insertedItems.size(), 1u);
}

TEST_F(CorvaleTest, WithoutABindingTheEntryFails) {
  // The list of boxes is static and may still hold those of an earlier test.
  s_boxes.clear();
  EXPECT_FALSE(ExtInitPlugin(&CFakeHost::Lookup, nullptr));
  EXPECT_TRUE(host.registered.empty());
  ASSERT_EQ(s_boxes.size(), 1u);
  EXPECT_EQ(s_boxes[0].text, "Invalid ID handle");
}

TEST_F(CorvaleTest, WithoutAWidgetApplicationTheViewerReportsAndRefuses) {
  // A process of its own kind: a host without windows.
  const char* noWindow = "CCorvaleDlg::Create error:\r\n - no window system to show the viewer in";
  EXPECT_FALSE(Call(&ExtOpenWnd));
  EXPECT_FALSE(Result());
  EXPECT_FALSE(Call(&ExtDoModal));
  // Opening writes false as its result, but the modal call leaves the result unwritten; ResultSet
  // tells the two apart.
  EXPECT_FALSE(ResultSet());
  EXPECT_FALSE(Call(&ExtToggleWnd));
  // One report from each of the three calls that need a window. Asking whether the viewer is shown
  // and closing it add none and succeed even here.
  EXPECT_EQ(host.reports, std::vector<std::string>(3, noWindow));
  EXPECT_TRUE(Call(&ExtIsOpen));
  EXPECT_FALSE(Result());
  EXPECT_TRUE(Call(&ExtCloseWnd));
  EXPECT_TRUE(Result());
}

// Argument failures: false, no message, the state as it was.
TEST_F(CorvaleTest, CameraAndClipArgumentsAreReadAsFloats) {
  EXPECT_TRUE(Call(&ExtSetCameraPos, {F(1), F(2), F(3), F(30), F(-60)}));
  EXPECT_TRUE(Result());
  EXPECT_EQ(R().m_camX, 1.0);
  EXPECT_EQ(R().m_camZ, 3.0);
  EXPECT_EQ(R().m_azimuth, 30.0f);
  EXPECT_EQ(R().m_elevation, -60.0f);
  // Four arguments where five are needed. The call must fail before it stores anything, so the
  // camera keeps the 1 from the call before, not the 9 offered now.
  EXPECT_FALSE(Call(&ExtSetCameraPos, {F(9), F(9), F(9), F(9)}));
  EXPECT_FALSE(ResultSet());
  EXPECT_EQ(R().m_camX, 1.0);
  EXPECT_TRUE(Call(&ExtSetClipPlanes, {F(0.5f), F(5000)}));
  EXPECT_TRUE(Result());
  EXPECT_EQ(R().m_nearClip, 0.5f);
  EXPECT_EQ(R().m_farClip, 5000.0f);
  // One argument of two, with the same rule: the near plane stays at 0.5.
  EXPECT_FALSE(Call(&ExtSetClipPlanes, {F(2)}));
  EXPECT_EQ(R().m_nearClip, 0.5f);
  EXPECT_TRUE(host.reports.empty());
}

// The real loader over the built plug-in, and its version.
TEST(CorvaleLoad, TheLoaderLoadsThePluginAndItsFunctions) {
  const std::string path = std::string(VORN_EXT_DIR) + "/Corvale.qev";
  // RTLD_NOW resolves every function symbol at once, so a plug-in with an undefined one fails here
  // and not at its first call.
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto version = reinterpret_cast<ExtGetApiVersionProc>(dlsym(lib, "ExtGetApiVersion"));
  ASSERT_NE(version, nullptr);
  EXPECT_STREQ(version(), "2.7.1");
  // The handle is given back before the loader opens the same file, and the version pointer must
  // not be used after this.
  dlclose(lib);

  CLoaderHost loader;
  loader.Install("Corvale", path);
  ASSERT_TRUE(loader.Manager().LoadDLL("Corvale"));
  EXPECT_TRUE(loader.IsLoaded("Corvale"));
  for (const char* name : {"Corvale.DoModal", "Corvale.LoadMesh", "Corvale.CalcNormals", "Corvale.ViewHF"}) {
    CQevFunc* func = nullptr;
    // Asserted, since func stays null if the registry does not know the name and is used right
    // after.
    ASSERT_TRUE(CQevRegistry::GetQevFunc(name, &func)) << name;
    EXPECT_TRUE(func->IsLoaded()) << name;
    EXPECT_EQ(func->GetPluginName(), "Corvale") << name;
  }
  CQevFunc* normals = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFunc("Corvale.CalcNormals", &normals));
  // CalcNormals follows LoadMesh, which has three arguments, in the registration table. A count of
  // zero shows that the real registry kept none of them for it.
  EXPECT_EQ(normals->GetArgListPrototype().GetCount(), 0);
}

}  // namespace
}  // namespace vorn::test
