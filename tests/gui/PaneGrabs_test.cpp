// Every wizard pane's window and every resource editor with its default
// values looks as it did: the grab pixel for pixel and the widget tree
// (WidgetGrabs.h). A change that moves, renames, re-orders or re-draws a
// control fails here; VORN_WRITE_GRABS=1 takes the new pictures.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTabBar>
#include <QTabWidget>

#include <functional>
#include <string>

#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "dialogs/ui/ClimateDlgs.h"
#include "dialogs/ui/LandTypeEdit_dlg.h"
#include "dialogs/ui/MaskEditDlg.h"
#include "dialogs/ui/MaterialDlgs.h"
#include "gui/ModalAnswer.h"
#include "gui/WidgetGrabs.h"
#include "gui/WizardWndFixture.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "support/app/ResourceEditorFixture.h"
#include "wizard/ui/WizardDlgWnd.h"
#include "wizard/ui/WizardPaneDlgs.h"

namespace vorn {
namespace {

// Brings each pane and editor into a fixed state and compares it with stored goldens, once as a
// widget tree and once as pixels. Opening a window is kept apart from checking it: WithPaneWnd
// opens the pane of a kPanes row, and a kEditors row brings a function that opens its editor,
// while the check is passed in. The tree test and the pixel test of a case therefore see the same
// window under the same golden name. The pixel tests can be skipped for want of fonts, the tree
// tests cannot.
struct SPaneCase {
  int type;
  const char* name;
  // The pane reads what an import loaded: it follows an open-project pane,
  // with a file name in the program and a heightfield in the project.
  bool afterImport = false;
};
// GoogleTest finds this by the type of its argument and uses it to print a parameter. Without it a
// failure would show the struct's raw bytes.
void PrintTo(const SPaneCase& c, std::ostream* os) { *os << c.type << " " << c.name; }

// Each name becomes part of a GoogleTest test name and of a golden's name. It must therefore be
// unique in the table and made of letters, digits and underscores only.
const SPaneCase kPanes[] = {
    {kPaneOpen, "Open"},         {kPaneImport, "Import"},         {kPaneImportImageHF, "ImportImageHF"},
    {kPaneImportDM, "ImportDM", true}, {kPaneAlgorithms, "Algorithms"}, {kPaneDesign, "Design"},
    {kPaneDesignParams, "Design2"}, {kPaneFractal, "Fractal"},   {kPanePerlin, "Perlin"},
    {kPaneWaterFlood, "WaterFlood"}, {kPaneWaterTable, "WaterTable"}, {kPaneLightMap, "LightMap"},
    {kPaneLightMap2, "LightMap2"}, {kPaneLMWater, "LM_Water"},    {kPaneTexture, "Texture"},
    {kPaneAlpha1, "TX_Alpha"},   {kPaneAlpha2, "TX_Alpha2"},      {kPaneExport, "Export"},
    {kPaneMosaic, "Mosaic"},     {kPaneAutomation, "Automation"}, {kPaneAM, "AM"},
    {kPaneNormals, "Normals"},   {kPaneHeightfield, "HF"},
};

// Number and name both go into the golden's name, so changing either one makes the tests look for
// a different golden.
std::string PaneGolden(const SPaneCase& c) { return "pane-" + std::to_string(c.type) + "-" + c.name; }

class PaneGrabs : public WizardWndTest, public ::testing::WithParamInterface<SPaneCase> {
 protected:
  // The pane of the case as the first pane of a wizard, its window shown.
  void WithPaneWnd(const std::function<void(QWidget&)>& check) {
    // The wizard is declared before its window and so is destroyed after it, which the window
    // needs as it was built on the wizard.
    CWizardDlg wizard;
    wizard.m_progName = "GrabWizard";
    const SPaneCase& c = GetParam();
    wizard.SetFirstPane(c.afterImport ? kPaneOpen : c.type);
    // For a pane that follows an import, the open-project pane takes position 0 and the pane under
    // test position 1.
    if (c.afterImport) wizard.AddPane(c.type);
    CWizardDlgWnd wnd(wizard, nullptr);
    wnd.show();
    if (c.afterImport) {
      CQuillBlock* main = nullptr;
      // The file name and the heightfield have to be there before SelectPanes(1) brings up the
      // pane that reads them. A failed assertion leaves just this helper, and the check is then
      // not run.
      ASSERT_TRUE(wizard.m_program && wizard.m_program->GetOrCreateBlock("main", &main) && main);
      ASSERT_TRUE(main->SetValueA<std::string>("FileName", "import.raw"));
      MakeMap("HF", 256, 256);
      ASSERT_TRUE(wizard.SelectPanes(1));
    }
    // Pending layout and paint events are handled first, so that the check does not see a
    // half-arranged window.
    QApplication::processEvents();
    CWizardPane* pane = nullptr;
    ASSERT_TRUE(wizard.GetActivePane(&pane));
    ASSERT_NE(pane->GetPaneWnd(), nullptr);
    // Only the pane's own window is checked, not the wizard around it, so a change to the wizard's
    // frame or buttons does not touch these goldens.
    check(*static_cast<QWidget*>(pane->GetPaneWnd()->GetNativeWnd()));
    wnd.reject();
  }
};

TEST_P(PaneGrabs, TreeAsBefore) {
  WithPaneWnd([](QWidget& w) { ExpectTreeAsBefore(w, PaneGolden(GetParam())); });
}

TEST_P(PaneGrabs, PixelsAsBefore) {
  SKIP_UNLESS_GRAB_FONTS();
  WithPaneWnd([](QWidget& w) { ExpectGrabAsBefore(w, PaneGolden(GetParam())); });
}

// The name of the row ends the test's name, as in EveryPane/PaneGrabs.TreeAsBefore/Open, so one
// pane can be run by a filter.
INSTANTIATE_TEST_SUITE_P(EveryPane, PaneGrabs, ::testing::ValuesIn(kPanes),
                         [](const ::testing::TestParamInfo<SPaneCase>& info) { return std::string(info.param.name); });

// ---- The resource editors ----

using CheckFn = std::function<void(QWidget&, const std::string&)>;
// Declared ahead because the two types need each other: SEditorCase takes the fixture by
// reference, and the fixture is parameterised on SEditorCase.
class EditorGrabs;

// An editor with its default values; shown calls check once per window (or
// page) while it is open, with the window's name among the goldens.
struct SEditorCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything. What they need
  // comes in through fx and check.
  void (*shown)(EditorGrabs& fx, const CheckFn& check);
};
void PrintTo(const SEditorCase& c, std::ostream* os) { *os << c.name; }

// Climate() is public because the lambdas of kEditors, which are no members, call it.
class EditorGrabs : public ResourceEditorTest, public ::testing::WithParamInterface<SEditorCase> {
 public:
  // An application climate with one land type, its file name the same in
  // every run.
  CClimate* Climate() {
    CClimate* c = AddAppClimate("Alpine");
    c->m_FileName = "Alpine.cli.xml";
    return c;
  }

 protected:
  void Run(const CheckFn& check) {
    // An assertion that fails inside an editor's function merely returns from it, and a dialog
    // might never come up. Counting the calls keeps a case from passing with nothing checked.
    int windows = 0;
    GetParam().shown(*this, [&](QWidget& w, const std::string& name) {
      ++windows;
      check(w, name);
    });
    EXPECT_GT(windows, 0) << "the editor never showed";
  }
};

// The first five editors are shown without a loop of their own and checked directly. The last two
// run modally, so a timer set beforehand does the checking from inside their event loop.
const SEditorCase kEditors[] = {
    {"MaterialEditor",
     [](EditorGrabs&, const CheckFn& check) {
       CMaterial m;
       CMaterialEditor_dlg dlg;
       ASSERT_TRUE(dlg.AttachMaterial(&m));
       dlg.show();
       check(dlg, "editor-material");
       dlg.reject();
     }},
    {"TexLayerEditor",
     [](EditorGrabs&, const CheckFn& check) {
       CTexLayer layer;
       CTexLayerEdit_dlg dlg;
       ASSERT_TRUE(dlg.AttachLayer(&layer));
       dlg.show();
       check(dlg, "editor-texlayer");
       dlg.reject();
     }},
    {"MaterialManager",
     [](EditorGrabs&, const CheckFn& check) {
       CMaterialManager_dlg dlg;
       dlg.show();
       check(dlg, "editor-material-manager");
       dlg.reject();
     }},
    {"ClimateEditor",
     [](EditorGrabs& fx, const CheckFn& check) {
       CClimate* c = fx.Climate();
       CClimateEditor_dlg dlg;
       ASSERT_TRUE(dlg.AttachCli(c));
       dlg.show();
       check(dlg, "editor-climate");
       dlg.reject();
     }},
    {"ClimateManager",
     [](EditorGrabs& fx, const CheckFn& check) {
       // The climate is added before the manager is built, so that its list has an entry to show.
       fx.Climate();
       CClimateManager_dlg dlg;
       dlg.show();
       check(dlg, "editor-climate-manager");
       dlg.reject();
     }},
    {"LandTypeEditor",
     [](EditorGrabs&, const CheckFn& check) {
       CLandType lt;
       // The editor remembers its last page in the settings. Setting it to 0 makes the start the
       // same whatever ran before.
       GetSettingsTree()->SetAppValueT<int32_t>("Local.UI.Dialogs.LandTypeEdit.LastPaneID", 0);
       // This must come before exec(), which does not return until the dialog is closed. Capturing
       // check by reference is sound because exec() ends within the same function.
       AnswerModal<CLandTypeEdit_dlg>([&check](CLandTypeEdit_dlg& ed) {
         for (int tab = 0; tab < ed.Tabs()->count(); ++tab) {
           ed.Tabs()->setCurrentIndex(tab);
           QApplication::processEvents();
           // Golden names count from 1, so tab 0 is compared with "editor-landtype-1".
           check(ed, "editor-landtype-" + std::to_string(tab + 1));
         }
         ed.reject();
       });
       CLandTypeEdit_dlg dlg;
       dlg.AttachLandType(&lt);
       dlg.exec();
     }},
    {"MaskEditor",
     [](EditorGrabs&, const CheckFn& check) {
       CMaskGen mask;
       GetSettingsTree()->SetAppValueT<int32_t>("Local.UI.Dialogs.MaskEdit.LastPaneID", 0);
       AnswerModal<CMaskEditDlg>([&check](CMaskEditDlg& d) {
         for (int pane = 0; pane < CMaskEditDlg::kPaneCount; ++pane) {
           EXPECT_TRUE(d.SelectPane(pane)) << pane;
           QApplication::processEvents();
           check(d, "editor-mask-" + std::to_string(pane + 1));
         }
         d.reject();
       });
       // The dialog is made inside this call, so the timer's search for the active modal window is
       // the test's way to reach it.
       RunMaskEditor(nullptr, &mask);
     }},
};

TEST_P(EditorGrabs, TreeAsBefore) {
  Run([](QWidget& w, const std::string& name) { ExpectTreeAsBefore(w, name); });
}

TEST_P(EditorGrabs, PixelsAsBefore) {
  SKIP_UNLESS_GRAB_FONTS();
  Run([](QWidget& w, const std::string& name) { ExpectGrabAsBefore(w, name); });
}

INSTANTIATE_TEST_SUITE_P(EveryEditor, EditorGrabs, ::testing::ValuesIn(kEditors),
                         [](const ::testing::TestParamInfo<SEditorCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vorn
