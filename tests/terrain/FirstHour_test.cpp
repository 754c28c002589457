// A terrain artist's first hour, through the real program: File > New
// project on a designable map with every map ticked on the calculation
// queue, every tab shown (the design map and its labels included), Save
// project as, close; the program started again on the project file, every
// tab shown, the heightfield exported as GeoTIFF and as 16-bit PNG and the
// texture as PNG, the 3D view opened and closed (by its close button, and
// by the window system destroying its window, after which Save works and
// the 3D view opens again), a calculation run so the project changes, the
// 3D view opened, and Exit answered Yes: the 3D view closes first, the
// project saves and the program ends with status 0.
//
// The walk fails on any box that says something went wrong, on the event
// log coming up, on a question about unsaved changes where nothing changed,
// and on any line of the log file that reports an error or a warning of the
// program itself, except the few listed below.
#include <xcb/xcb.h>

#include <QComboBox>

#include <cctype>
#include <fstream>
#include <regex>

#include "app/commands/MapLayerCommands.h"
#include "terrain/TerrainPath.h"

namespace vorn {
namespace {

using namespace terrain;

// Log entries that report an error or warning but belong to a normal
// session, each with why.
const char* const kExpectedLogLines[] = {
    // The undo and backup store (Cresswold) is an outside plug-in that is not
    // delivered: each automatic-backup question reports its absence.
    "Vornundo_GetAutoBackupFlag error: /  - cannot get backup/restore function",
    // The shutdown's clearing of the undo records writes this line by rule.
    "Vornundo_ClearRecords error: /  - call aborted; application is shutting down",
    // Outside plug-ins that are not delivered: the project summary
    // (Pellimore), the video writer (Ivrenne), the indexed brush (Penmarrow),
    // the mesh reader (Gorvath).
    "Pellimore.",
    "Ivrenne.",
    "Penmarrow.",
    "Gorvath.",
};

// The entries of log.txt that report an error or warning (a line and the
// " - " lines of its causes), less the expected. Files copied into the log
// (their lines start with white space) are not the program's reports.
std::vector<std::string> LogProblems(const fs::path& logDir) {
  std::ifstream in(logDir / "log.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<std::string> problems;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty() || std::isspace(static_cast<unsigned char>(line[0]))) continue;
    // Whole words: the driver's extension list names "GL_KHR_no_error".
    static const std::regex kProblem(R"(\b(error|warning|exception)\b)", std::regex::icase);
    if (!std::regex_search(line, kProblem)) continue;
    std::string entry = line;
    while (i + 1 < lines.size() && lines[i + 1].rfind(" - ", 0) == 0) entry += " / " + lines[++i];
    bool expected = false;
    for (const char* e : kExpectedLogLines) expected = expected || entry.find(e) != std::string::npos;
    if (!expected) problems.push_back(entry);
  }
  return problems;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += "  " + l + "\n";
  return all;
}

// Questions about unsaved changes.
bool AsksToSave(const std::string& question) {
  return question.find("unsaved") != std::string::npos || question.find("Save changes") != std::string::npos;
}

QWidget* Window3D() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle().startsWith(QStringLiteral("Vistrel"))) return w;
  return nullptr;
}

// The tab names of the view's strip, read when the step runs; then one
// click-and-check step per tab (steps past the last tab pass by).
void AddShowEveryTab(CPathDriver& d, CMainFrame& frame, const std::string& when) {
  auto names = std::make_shared<std::vector<std::string>>();
  d.Add({when + ": read the map tabs", 30,
         [&frame, names] {
           CVornViewWnd* wnd = frame.findChild<CVornViewWnd*>();
           if (!wnd) return false;
           names->clear();
           for (const SMapTab& tab : wnd->View()->Tabs().Tabs()) names->push_back(tab.name);
           return !names->empty();
         },
         [names] {
           std::string all;
           for (const std::string& n : *names) all += n + " ";
           Say("tabs: " + all);
         }});
  constexpr int kMaxTabs = 20;
  for (int i = 0; i < kMaxTabs; ++i) {
    d.Add({when + ": click tab " + std::to_string(i + 1), 30,
           [&frame, names, i] {
             if (i >= int(names->size())) return true;
             // The strip scrolls to the tab first, as a user would.
             return ClickTab(frame.findChild<CVornViewWnd*>(), (*names)[size_t(i)]);
           },
           nullptr});
    d.Add({when + ": the view shows tab " + std::to_string(i + 1), 60,
           [&frame, names, i] {
             if (i >= int(names->size())) return true;
             CVornViewWnd* wnd = frame.findChild<CVornViewWnd*>();
             CVornView& view = *wnd->View();
             const std::string& name = (*names)[size_t(i)];
             CMapGroup* group = GetMapGroup();
             const int active = view.Tabs().Active();
             const bool marked =
                 active >= 0 && active < view.Tabs().Count() && view.Tabs().Tabs()[size_t(active)].name == name;
             return view.GetActiveMapName() == name && marked && view.Buffer().valid.load() && group &&
                    !group->IsBusy() && ViewSettled(frame);
           },
           [&frame, names, i] {
             if (i >= int(names->size())) return;
             frame.findChild<CVornViewWnd*>()->repaint();
             Say("shown: " + (*names)[size_t(i)]);
           }});
  }
}

// The export wizard of the active layer: the format whose name starts with
// format, the file name typed, then OK; done once the file is there.
void AddExport(CPathDriver& d, CMainFrame& frame, const std::string& tab, const std::string& format,
               const fs::path& file) {
  d.Add({"click the tab " + tab + " to export it", 30,
         [&frame, tab] {
           CVornViewWnd* wnd = frame.findChild<CVornViewWnd*>();
           return wnd && ClickTab(wnd, tab);
         },
         nullptr});
  d.Add({"the view shows " + tab, 60,
         [&frame, tab] {
           CVornViewWnd* wnd = frame.findChild<CVornViewWnd*>();
           CMapGroup* group = GetMapGroup();
           return wnd->View()->GetActiveMapName() == tab && group && !group->IsBusy() && ViewSettled(frame);
         },
         [&frame] { TriggerMenuItem(frame, ID_FILE_EXPORTACTIVEMAP); }});
  auto filled = std::make_shared<bool>(false);
  d.Add({"export " + tab + " as " + format + " to " + file.filename().string(), 120,
         [format, file, filled] {
           CWizardDlgWnd* wizard = OpenWizard();
           if (!wizard) {
             CMapGroup* group = GetMapGroup();
             return *filled && fs::exists(file) && fs::file_size(file) > 0 && group && !group->IsBusy();
           }
           auto* pane = VisibleChild<CWizardPaneDlg_Export>(wizard);
           if (!pane || !wizard->NextButton()->isEnabled() || wizard->AnimTimer().isActive() || *filled) return false;
           QComboBox* combo = pane->FormatCombo();
           int index = -1;
           for (int i = 0; i < combo->count(); ++i)
             if (combo->itemText(i).startsWith(QString::fromStdString(format))) index = i;
           if (index < 0) {
             ADD_FAILURE() << "no format \"" << format << "\" to export to";
             wizard->reject();
             return true;
           }
           combo->setCurrentIndex(index);
           pane->FileEdit()->setText(QString::fromStdString(file.string()));
           *filled = true;
           ClickLater(wizard->NextButton());
           return false;
         },
         nullptr});
}

void AddOpen3D(CPathDriver& d, CMainFrame& frame, std::shared_ptr<bool> with3d, const std::string& what) {
  d.Add({what + ": the 3D view's button is enabled", 30,
         [&frame, with3d] {
           if (!*with3d) return true;
           QAction* a = frame.GetAction(ID_TOOLBAR_3DVIEW);
           return a && a->isEnabled();
         },
         [&frame, with3d] {
           if (*with3d) frame.GetAction(ID_TOOLBAR_3DVIEW)->trigger();
         }});
  d.Add({what + ": the 3D view draws its frames (title \"Vistrel\")", 120,
         [with3d] {
           if (!*with3d) return true;
           QWidget* w = Window3D();
           return w && w->windowTitle() == QStringLiteral("Vistrel");
         },
         nullptr});
}

void AddClosed3D(CPathDriver& d, std::shared_ptr<bool> with3d, const std::string& what) {
  d.Add({what + ": the 3D view is gone and its maps free", 60,
         [with3d] {
           if (!*with3d) return true;
           CMapWrap* hf = nullptr;
           return !Window3D() && GetMap("HF", &hf) && hf && !hf->GetBusyFlag();
         },
         nullptr});
}

TEST(FirstHour, DesignedProjectEveryMapExportsThe3DViewAndExit) {
  const fs::path root = fs::path(std::getenv("HOME")) / "first-hour";
  const fs::path saveDir = root / "saved";
  const fs::path exportDir = root / "exports";
  fs::create_directories(saveDir);
  fs::create_directories(exportDir);
  const fs::path projectFile = saveDir / "terrain.proj";
  const fs::path logDir = root / "user/logs";

  CRunCommandLine& line = CRunCommandLine::Get();
  line.Open("");
  auto qapp = CreateVornQApplication(line.Argc(), line.Argv());
  const bool offscreen = QGuiApplication::platformName() == "offscreen";
  auto with3d = std::make_shared<bool>(false);

  // ---- first run: a designable map with every map, every tab, saved ----
  {
    SVornRunOptions options = RunOptions(root);
    std::unique_ptr<CPathDriver> driver;
    options.onShown = [&](CMainFrame& frame) {
      driver = std::make_unique<CPathDriver>(frame);
      CPathDriver& d = *driver;
      AddNewProjectOfType(d, frame, QStringLiteral("Designable map (recommended)"));
      AddWizardRun(d, "the new-map wizard",
                   {"Design map", "Heightfield", "Water map", "Attributes map", "Terrain normals", "Light map",
                    "Texture map"});
      AddCalcEnd(d, frame, "every map is generated", {"DM", "HF", "WM", "AM", "TN", "LM", "TX"});
      AddShowEveryTab(d, frame, "the new project");
      d.Add({"File > Save project as", 10, nullptr, [&frame] { TriggerMenuItem(frame, ID_FILE_SAVE_RENAME); }});
      d.Add({"the project saved", 120,
             [projectFile] {
               if (QFileDialog* chooser = ShownFileDialog()) {
                 Say("save dialog: typing " + projectFile.string());
                 chooser->selectFile(QString::fromStdString(projectFile.string()));
                 static_cast<QDialog*>(chooser)->accept();
                 return false;
               }
               CMapGroup* group = GetMapGroup();
               return fs::exists(projectFile) && group && !group->IsBusy() && !group->IsModified() &&
                      !QApplication::activeModalWidget();
             },
             [&frame] { frame.close(); }});
      d.Start();
    };
    EXPECT_EQ(RunVornGui(line.Argc(), line.Argv(), options), 0);
    const std::vector<std::string> problems = LogProblems(logDir);
    EXPECT_TRUE(problems.empty()) << "the first run's log reports:\n" << Joined(problems);
    ASSERT_TRUE(driver && driver->Finished() && !driver->Failed()) << "the first run stopped on its way";
    for (const std::string& q : driver->questions)
      EXPECT_FALSE(AsksToSave(q)) << "the first run asked about unsaved changes: " << q;
  }

  // ---- second run: started on the project file ----
  {
    line.Open(projectFile.string());
    SVornRunOptions options = RunOptions(root);
    std::unique_ptr<CPathDriver> driver;
    auto savedAt = std::make_shared<fs::file_time_type>();
    auto beforeChange = std::make_shared<size_t>(0);
    options.onShown = [&](CMainFrame& frame) {
      driver = std::make_unique<CPathDriver>(frame);
      CPathDriver& d = *driver;
      // The light map made again replaces the one there.
      d.yesTo = {"Overwrite existing light map?"};
      d.Add({"the project is open again", 120,
             [&frame] {
               CMapGroup* group = GetMapGroup();
               return group && !group->IsBusy() && MapReady("HF") && MapReady("TX") && ViewSettled(frame);
             },
             [&frame, with3d, offscreen] {
               *with3d = !offscreen && FwdExists("Vistrel.ShowWnd");
               if (!*with3d) Say("3D view skipped: no OpenGL here (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
               (void)frame;
             }});
      AddShowEveryTab(d, frame, "the reopened project");
      AddExport(d, frame, "HF", "GeoTIFF", exportDir / "heightfield.tif");
      AddExport(d, frame, "HF", "PNG", exportDir / "heightfield.png");
      AddExport(d, frame, "TX", "PNG", exportDir / "texture.png");
      // The 3D view, closed by its close button.
      AddOpen3D(d, frame, with3d, "first 3D view");
      d.Add({"close the 3D view", 10, nullptr, [with3d] {
               if (*with3d) Window3D()->close();
             }});
      AddClosed3D(d, with3d, "first 3D view");
      // Again, its window destroyed by the window system.
      AddOpen3D(d, frame, with3d, "second 3D view");
      d.Add({"the window system destroys the 3D view's window", 10, nullptr, [with3d] {
               if (!*with3d) return;
               xcb_connection_t* other = xcb_connect(nullptr, nullptr);
               ASSERT_FALSE(xcb_connection_has_error(other));
               xcb_generic_error_t* error = xcb_request_check(
                   other, xcb_destroy_window_checked(other, static_cast<xcb_window_t>(Window3D()->winId())));
               EXPECT_EQ(error, nullptr);
               free(error);
               xcb_disconnect(other);
             }});
      AddClosed3D(d, with3d, "second 3D view");
      d.Add({"File > Save project", 10, nullptr,
             [&frame, savedAt, projectFile] {
               *savedAt = fs::last_write_time(projectFile);
               TriggerMenuItem(frame, ID_FILE_SAVE_PROJECT);
             }});
      d.Add({"the project saved", 60,
             [] {
               CMapGroup* group = GetMapGroup();
               return group && !group->IsBusy() && !group->IsModified() && !QApplication::activeModalWidget();
             },
             nullptr});
      AddOpen3D(d, frame, with3d, "third 3D view");
      d.Add({"close the 3D view", 10, nullptr, [with3d] {
               if (*with3d) Window3D()->close();
             }});
      AddClosed3D(d, with3d, "third 3D view");
      // A change: the light map made again.
      d.Add({"Operations > Light map", 10, nullptr,
             [&frame, beforeChange, &driver] {
               *beforeChange = driver->questions.size();
               TriggerMenuItem(frame, ID_CALC_LM);
             }});
      AddWizardRun(d, "the light-map wizard");
      AddCalcEnd(d, frame, "the light map is made again", {"LM"});
      d.Add({"the project is changed", 10,
             [] {
               CMapGroup* group = GetMapGroup();
               return group && group->IsModified();
             },
             [savedAt, projectFile] { *savedAt = fs::last_write_time(projectFile); }});
      AddOpen3D(d, frame, with3d, "fourth 3D view");
      d.Add({"File > Exit", 10, nullptr, [&frame] { TriggerMenuItem(frame, ID_APP_EXIT); }});
      d.Start();
    };
    EXPECT_EQ(RunVornGui(line.Argc(), line.Argv(), options), 0);
    line.Open("");
    const std::vector<std::string> problems = LogProblems(logDir);
    EXPECT_TRUE(problems.empty()) << "the second run's log reports:\n" << Joined(problems);
    ASSERT_TRUE(driver && driver->Finished() && !driver->Failed()) << "the second run stopped on its way";
    // Only the exit asks about unsaved changes, and only once.
    size_t asked = 0;
    for (size_t i = 0; i < driver->questions.size(); ++i) {
      if (!AsksToSave(driver->questions[i])) continue;
      ++asked;
      EXPECT_GE(i, *beforeChange) << "asked about unsaved changes before anything changed: " << driver->questions[i];
    }
    EXPECT_EQ(asked, 1u);
    EXPECT_GT(fs::last_write_time(projectFile), *savedAt) << "the exit did not save the changed project";
    EXPECT_FALSE(Window3D());
  }
  for (const char* file : {"heightfield.tif", "heightfield.png", "texture.png"})
    EXPECT_TRUE(fs::exists(exportDir / file)) << file;
  qapp.reset();
}

}  // namespace
}  // namespace vorn
