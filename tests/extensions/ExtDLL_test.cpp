// The host's record of a loaded plug-in (type 500): found by its name in
// Extensions.DllHandles, and its bound exports serve the format transfers.
#include "extensions/ExtDLL.h"
#include "extensions/ExtManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/VarList.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "support/core/HeadlessHost.h"
#include "support/core/MsgsContain.h"
#include "support/core/ReportCapture.h"
#include "support/core/SettingsTreeAccess.h"
#include "support/maps/TestFormatProvider.h"

namespace vorn {
namespace {

// An export as a library would give it.
std::string g_boundLast;
// Starts false and is written only by BoundSave2, so a true value seen in the test must have come
// through the call.
bool g_boundSetFile = false;
// Stands in for a library's save export: it keeps the file name and flag it was given for the test
// to compare, and answers false if the map or the descriptor arrives null, so a lost pointer shows
// up as a failed save.
extern "C" bool BoundSave2(void* map, const char* file, void* fmt, bool setFile, void*) {
  g_boundLast = file;
  g_boundSetFile = setFile;
  return map && fmt;
}

class ExtDLLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterExtensionTypes());
    // The plug-in "TestFormats" as the loader lists it.
    m_dll.SetPluginName(CTestFormatProvider::kDefaultName);
    {
      // The tree access lives only inside this block, so it has ended before the provider installs
      // itself and adds its format.
      CSettingsTreeAccess tree;
      CVarList* handles = nullptr;
      ASSERT_TRUE(tree && tree->GetOrCreateDataEx(VarID_varlist, "Extensions.DllHandles", &handles));
      // The list entry leads to the fixture's own m_dll: the lookup test expects exactly this
      // address back, not an equal record.
      ASSERT_TRUE(handles->AddData(VarID_ExtDLL, m_dll.GetPluginName().c_str(), &m_dll));
    }
    ASSERT_TRUE(m_provider.Install());
    m_formatVar = m_provider.AddFormat("HF", 0, "tfm");
    ASSERT_NE(m_formatVar, nullptr);
    ASSERT_TRUE(GetOrCreateMap("HF", &m_map));
    ASSERT_TRUE(GetMapVar("HF", &m_mapVar));
  }
  void TearDown() override {
    CSettingsTreeAccess tree;
    // The entry refers to m_dll, which is destroyed with the fixture, so the list is emptied first
    // while the object still exists.
    if (CVarList* handles = tree->FindData<CVarList>("Extensions.DllHandles")) handles->DeleteAll();
  }

  CHeadlessHost m_app;
  CTestFormatProvider m_provider;
  CReportCapture m_reports;
  CExtDLL m_dll;
  CExtManager m_manager;
  CVar* m_formatVar = nullptr;
  CMapWrap* m_map = nullptr;
  CVar* m_mapVar = nullptr;
};

TEST_F(ExtDLLTest, PluginIsFoundByNameThroughTheHandleList) {
  CExtDLL* dll = nullptr;
  ASSERT_TRUE(m_manager.GetDllHandle(CTestFormatProvider::kDefaultName, &dll));
  EXPECT_EQ(dll, &m_dll);
  // Both failing names leave a report of their own. The exact comparison of the whole list below
  // also shows that the successful lookup before them reported nothing.
  EXPECT_FALSE(m_manager.GetDllHandle("", &dll));
  EXPECT_FALSE(m_manager.GetDllHandle("Missing", &dll));
  EXPECT_EQ(m_reports.Errors(),
            (std::vector<std::string>{"CExtManager::GetDllHandle error:\r\n - invalid module name",
                                      "CExtManager::GetDllHandle error:\r\n - Cannot create DLL handle"}));
}

TEST_F(ExtDLLTest, BoundExportsAreCalledThroughTheProcTable) {
  // A bare CExtDLL as the library loader fills it.
  CExtDLL dll;
  SFormatDriver procs;
  // Only the save slot is filled. The load further down therefore meets an empty slot and must
  // answer false with a report instead of calling through it.
  procs.SaveMapFile2 = &BoundSave2;
  dll.SetFileProcs(procs);
  ASSERT_TRUE(m_map->InitMap(2, 2, MAPTYPE_HF, 1.0f, false));
  EXPECT_TRUE(dll.SaveMapFile(m_mapVar, "bound.tfm", m_formatVar, true, false));
  EXPECT_EQ(g_boundLast, "bound.tfm");
  EXPECT_TRUE(g_boundSetFile);
  EXPECT_FALSE(dll.LoadMapFile(m_mapVar, "bound.tfm", 0, m_formatVar, true, false));
  EXPECT_TRUE(MsgsContain(m_reports.Errors(), "CExtDLL::LoadMapFile error\r\n - NULL handle to DLL procedure"));
  EXPECT_STREQ(GetExtFileEntryName(EExtFileEntry::SaveTileFile), "ExtSaveTileFile");
}

}  // namespace
}  // namespace vorn
