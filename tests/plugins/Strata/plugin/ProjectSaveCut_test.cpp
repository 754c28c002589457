// A project save over an existing project, cut short at every rename and
// fsync it makes (the map files are written inside Strata, so the cut is
// made by a preloaded library, shim/SaveCutShim.cpp, not by a counter of
// the host): afterwards the folder opens without error and holds the old
// project or the new one, and the open leaves no temporary file of the save.
// A mosaic's tiles are written in place: for it the project file, the
// settings file, the flat maps and the master files come from one save and
// every tile file is whole.
//
// The test starts this program again with the library preloaded (one
// process per case, the real start-up with Strata); that process saves the
// old project, then for each cut puts the old folder back, makes the new
// project, forks a child that saves and is killed at the n-th call, and
// opens the folder itself.
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "core/hostui/HostUi.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MosaicMap.h"
#include "project/MapFileHelpers.h"
#include "project/MapGroup.h"
#include "support/app/AppFixture.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using Snapshot = std::map<std::string, std::string>;  // path below the folder -> bytes

Snapshot Take(const std::string& folder) {
  Snapshot snap;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    snap[fs::relative(e.path(), folder).string()] =
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return snap;
}

void Put(const std::string& folder, const Snapshot& snap) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  for (const auto& [name, bytes] : snap) {
    const fs::path path = fs::path(folder) / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
}

bool IsTemporary(const std::string& name) {
  static const std::regex kTemp(R"(\.tmp|~[0-9]+-[0-9]+|\.journal)");
  return std::regex_search(name, kTemp);
}

bool IsTile(const std::string& name) {
  static const std::regex kTile(R"(_x[0-9]+y[0-9]+\.)");
  return std::regex_search(name, kTile);
}

// The files that one save must give as one: all but a mosaic's tiles.
Snapshot Switched(const Snapshot& snap) {
  Snapshot out;
  for (const auto& [name, bytes] : snap)
    if (!IsTile(name)) out[name] = bytes;
  return out;
}

std::string Names(const Snapshot& snap) {
  std::string all;
  for (const auto& [name, bytes] : snap) all += name + " (" + std::to_string(bytes.size()) + ") ";
  return all;
}

class CViewOn : public CHeadlessUi {
 public:
  bool HasView() const override { return true; }
  bool HasDocument() const override { return true; }
  bool ShowMap(const std::string&, bool, bool) override { return true; }
};

// ---- The process with the library preloaded ----

enum class EKind { SaveAs, Save };

class SaveCutProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fx.App().InitInstance(true));
    SetHostUi(&view);
    arm = reinterpret_cast<void (*)(long)>(dlsym(RTLD_DEFAULT, "vorn_cut_arm"));
    calls = reinterpret_cast<long (*)()>(dlsym(RTLD_DEFAULT, "vorn_cut_calls"));
    ASSERT_TRUE(arm && calls) << "the cutting library is not preloaded";
    group = GetMapGroup();
    ASSERT_NE(group, nullptr);
  }
  void TearDown() override { SetHostUi(nullptr); }

  CMapWrap* Map(const char* name) {
    CMapWrap* map = nullptr;
    GetMap(name, &map);
    return map;
  }
  void Fill(CMapWrap* map, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> px(size_t(map->GetPixelSize()));
    for (int y = 0; y < map->GetHeight(); ++y)
      for (int x = 0; x < map->GetWidth(); ++x) {
        if (map->GetMapType() == MAPTYPE_HF) {
          const float alt = float(rng() % 2000) - 500.0f;
          std::memcpy(px.data(), &alt, sizeof alt);
        } else {
          for (uint8_t& b : px) b = uint8_t(rng());
        }
        ASSERT_TRUE(map->SetPixel(x, y, px.data()));
      }
    map->InvalidateMinMax();
    map->SetMapFlag(MAPFLAG_IsReady, true);
    map->SetMapFlag(MAPFLAG_IsModified, true);
  }
  void Flat(const char* name, int type, int side, unsigned seed) {
    CMapWrap* map = Map(name);
    ASSERT_NE(map, nullptr);
    if (map->IsInit()) map->FreeMap(false);
    ASSERT_TRUE(map->InitMap(side, side, type, 10.0f, false));
    Fill(map, seed);
  }
  // The heightfield as a mosaic of 2x2 tiles whose master lies at master.
  void MosaicHF(const std::string& master, unsigned seed) {
    CMapWrap* hf = Map("HF");
    ASSERT_NE(hf, nullptr);
    if (hf->IsInit()) hf->FreeMap(false);
    CVar* format = GetActiveFormat("HF", MAPTYPE_HF);
    ASSERT_NE(format, nullptr);
    fs::create_directories(fs::path(master).parent_path());
    ASSERT_TRUE(hf->InitMosaic(64, 64, 32, MAPTYPE_HF, "HF", master.c_str(), format, 10.0f, false, true));
    hf->SetMapFlag(MAPFLAG_IsMosaic, true);
    Fill(hf, seed);
  }
  // A project of three maps and a setting, all made from seed.
  void MakeProject(unsigned seed, int hfSide, const std::string& mosaicMaster) {
    if (mosaicMaster.empty())
      Flat("HF", MAPTYPE_HF, hfSide, seed);
    else
      MosaicHF(mosaicMaster, seed);
    Flat("DM", MAPTYPE_DM, 9, seed + 1);
    Flat("TX", MAPTYPE_RGB, 17, seed + 2);
    group->SetSetting<int32_t>("SaveCut.Stamp", int32_t(seed));
  }
  // Lets go of the project without writing anything (a mosaic would write
  // its edited tiles on a free).
  void DropProject() {
    CVarList* maps = nullptr;
    if (!GetMapList(&maps) || !maps) return;
    for (CVar* item : *maps) {
      CMapWrap* map = item->As<CMapWrap>();
      CMosaicMap* mosaic = nullptr;
      if (map && map->GetMosaicMap(&mosaic) && mosaic) mosaic->FreeMosaic(false, true);
      if (map) map->FreeMap(true);
    }
  }

  // Runs body in a child process; its exit status.
  template <class F>
  int InChild(F body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(120);  // a save that hangs fails the case instead of the run
      _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }

  void Run(EKind kind, bool mosaic) {
    SCOPED_TRACE(kind == EKind::SaveAs ? "save as" : "save");
    const std::string root = Scratch() + (kind == EKind::SaveAs ? "/cut-as" : "/cut-save");
    const std::string folder = root + "/x", path = folder + "/alps.proj";
    // The old project, saved where the cut save writes.
    ASSERT_TRUE(group->InitGroup());
    MakeProject(1, 33, mosaic ? root + "/a/HF/a_HF.mmf" : "");
    ASSERT_TRUE(group->SaveGroupAs(path.c_str())) << Errors();
    const Snapshot old = Take(folder);
    DropProject();
    ASSERT_TRUE(group->FreeGroup(true));
    // The new one: another project saved as over it, or the old one
    // changed and saved; made again before each cut.
    auto makeNew = [&] {
      DropProject();
      Put(folder, old);
      ASSERT_TRUE(group->InitGroup());
      if (kind == EKind::SaveAs) {
        MakeProject(7, 49, mosaic ? root + "/b/HF/b_HF.mmf" : "");
        return;
      }
      ASSERT_TRUE(group->OpenGroup(path.c_str())) << Errors();
      if (mosaic)
        Fill(Map("HF"), 7);
      else
        Flat("HF", MAPTYPE_HF, 49, 7);
      Flat("DM", MAPTYPE_DM, 9, 8);
      group->SetSetting<int32_t>("SaveCut.Stamp", 7);
    };
    auto save = [&] { return kind == EKind::SaveAs ? group->SaveGroupAs(path.c_str()) : group->SaveAll(false); };

    // The save uncut: the new project, and how many calls it makes.
    makeNew();
    const std::string countFile = root + "/calls";
    const int whole = InChild([&] {
      arm(0);
      const bool saved = save();
      std::ofstream(countFile) << calls();
      return saved ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(whole) && WEXITSTATUS(whole) == 0) << "the uncut save failed";
    const Snapshot fresh = Take(folder);
    long total = 0;
    std::ifstream(countFile) >> total;
    ASSERT_GT(total, 5);
    ASSERT_NE(Switched(fresh), Switched(old));
    std::printf("%s, %s: cut at each of %ld calls\n", kind == EKind::SaveAs ? "save as" : "save",
                mosaic ? "mosaic" : "flat", total);

    for (long n = 1; n <= total; ++n) {
      SCOPED_TRACE("cut at call " + std::to_string(n) + " of " + std::to_string(total));
      makeNew();
      const int cut = InChild([&] {
        arm(n);
        save();
        return 3;
      });
      ASSERT_TRUE(WIFSIGNALED(cut) && WTERMSIG(cut) == SIGKILL) << "the save was not cut short";
      // The next open: no error, no notification (a heightfield of another
      // size than the project file records would give one), no temporary.
      DropProject();
      {
        CReportRecorder open;
        EXPECT_TRUE(group->OpenGroup(path.c_str()));
        EXPECT_EQ(open.Errors(), std::vector<std::string>{});
        EXPECT_EQ(open.Notes(), std::vector<std::string>{});
      }
      for (const auto& e : fs::recursive_directory_iterator(folder))
        EXPECT_FALSE(IsTemporary(e.path().filename().string())) << e.path();
      const Snapshot after = Take(folder);
      if (!mosaic) {
        EXPECT_TRUE(after == old || after == fresh) << "now: " << Names(after) << "\nold: " << Names(old)
                                                    << "\nnew: " << Names(fresh);
        continue;
      }
      const Snapshot one = Switched(after);
      EXPECT_TRUE(one == Switched(old) || one == Switched(fresh))
          << "now: " << Names(one) << "\nold: " << Names(Switched(old)) << "\nnew: " << Names(Switched(fresh));
      for (const auto& [name, bytes] : after) {
        if (!IsTile(name)) continue;
        const auto o = old.find(name), f = fresh.find(name);
        EXPECT_TRUE((o != old.end() && o->second == bytes) || (f != fresh.end() && f->second == bytes))
            << "tile " << name << " is not whole";
      }
    }
    DropProject();
    ASSERT_TRUE(group->FreeGroup(true));
  }

  // The projects' folders: in memory where the machine has a memory file
  // system, so that the saves' hundreds of flushes cost no disk writes.
  std::string Scratch() {
    if (m_scratch.empty()) {
      const std::string shm = "/dev/shm/vorn-save-cut-" + std::to_string(getpid());
      std::error_code ec;
      m_scratch = fs::create_directories(shm, ec) ? shm : fx.Root();
    }
    return m_scratch;
  }
  ~SaveCutProcess() override {
    std::error_code ec;
    if (m_scratch != fx.Root()) fs::remove_all(m_scratch, ec);
  }

  std::string Errors() const {
    std::string all;
    for (const std::string& e : rec.Errors()) all += e + "\n";
    return all;
  }

  CAppFixture fx{false};
  CViewOn view;
  CReportRecorder rec;
  CMapGroup* group = nullptr;
  void (*arm)(long) = nullptr;
  long (*calls)() = nullptr;
  std::string m_scratch;
};

// Run only in the process the tests below start.
TEST_F(SaveCutProcess, DISABLED_Run) {
  const char* scenario = std::getenv("VORN_SAVE_CUT");
  ASSERT_NE(scenario, nullptr);
  const bool mosaic = std::string(scenario) == "mosaic";
  Run(EKind::SaveAs, mosaic);
  Run(EKind::Save, mosaic);
}

// ---- The tests ----

// This program again, with the cutting library preloaded behind the
// sanitizer's runtime (which must come first); true when it passed.
void RunCutProcess(const char* scenario) {
  std::string preload;
  Dl_info info{};
  if (void* runtime = dlsym(RTLD_DEFAULT, "__asan_init"); runtime && dladdr(runtime, &info) && info.dli_fname)
    preload = std::string(info.dli_fname) + " ";
  preload += VORN_SAVE_CUT_SHIM;
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("LD_PRELOAD", preload.c_str(), 1);
    setenv("VORN_SAVE_CUT", scenario, 1);
    // Every pass on the saving thread: the forked children have no other.
    setenv("VORN_POOL_SIZE", "1", 1);
    unsetenv("DISPLAY");
    execl("/proc/self/exe", "test_plugins_strata", "--gtest_filter=SaveCutProcess.DISABLED_Run",
          "--gtest_also_run_disabled_tests", "--gtest_brief=1", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the cut saves failed (their output is above)";
}

TEST(ProjectSaveCut, AFlatProjectIsTheOldOrTheNewOneAfterACutAtEveryPoint) { RunCutProcess("flat"); }

TEST(ProjectSaveCut, AMosaicProjectKeepsItsFilesFromOneSaveAndItsTilesWhole) { RunCutProcess("mosaic"); }

}  // namespace
}  // namespace vorn
