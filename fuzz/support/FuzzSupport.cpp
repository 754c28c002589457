/*
 * Gives fuzz targets a scratch folder, a headless application, whole-file helpers and libFuzzer's
 * startup hook. The hook runs before the first input and takes one of two paths: it writes the
 * target's seeds and exits, or it calls VornFuzzInit and lets fuzzing begin. The application's
 * folders are paths under the same scratch folder.
 */
#include "support/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/VornApp.h"

// Weak, so a target's own definition replaces it at link time.
__attribute__((weak)) void VornFuzzInit() {}

namespace vorn {

namespace {
// Made on first use, removed at exit.
struct SScratch {
  std::string dir;
  SScratch() {
    // The process id keeps parallel fuzz jobs out of each other's folder.
    dir = (std::filesystem::temp_directory_path() / ("vorn_fuzz." + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
  }
  ~SScratch() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};
}  // namespace

const std::string& FuzzScratchDir() {
  static const SScratch scratch;
  return scratch.dir;
}

std::unique_ptr<CVornApp> MakeFuzzApp() {
  const std::string root = FuzzScratchDir();
  SVornAppFolders folders;
  folders.programDir = root;
  folders.userDir = root + "/user";
  folders.logDir = root + "/user/logs";
  folders.tempRoot = root + "/temp";
  return std::make_unique<CVornApp>(folders);
}

std::string FuzzReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  // An unopened or empty file inserts nothing and only sets the failbit of s, so the result is "".
  s << in.rdbuf();
  return s.str();
}

void FuzzWriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace vorn

// VORN_FUZZ_SEEDS=<folder>: write the seed corpus there and end.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("VORN_FUZZ_SEEDS")) {
    vorn::FuzzSeeds seeds;
    VornFuzzSeeds(seeds);
    std::filesystem::create_directories(dir);
    for (const auto& [name, content] : seeds) {
      std::ofstream out(std::filesystem::path(dir) / name, std::ios::binary);
      out << content;
      if (!out) {
        std::fprintf(stderr, "cannot write seed %s/%s\n", dir, name.c_str());
        std::exit(1);
      }
    }
    std::printf("%zu seeds written to %s\n", seeds.size(), dir);
    std::exit(0);
  }
  VornFuzzInit();
  return 0;
}
