#pragma once
// What every fuzz target shares. A target file defines
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
//   void VornFuzzSeeds(vorn::FuzzSeeds& seeds);   // its seed corpus, made by our writers
// and may define VornFuzzInit() (once, before the first input). Reports go
// nowhere unless a target installs its own sink. A finding is a crash, a
// sanitizer report, a hang or VORN_FUZZ_CHECK failing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

// Seed files: name and content.
using FuzzSeeds = std::vector<std::pair<std::string, std::string>>;

// A folder of the fuzz run's own for files a target must write (removed at exit).
const std::string& FuzzScratchDir();

class CVornApp;
// A headless application with its folders in the scratch folder. Not started
// up: without a log file the lines each input logs are dropped instead of
// filling the disk.
std::unique_ptr<CVornApp> MakeFuzzApp();

// A whole file's bytes ("" when it cannot be read), and a file replaced by bytes.
std::string FuzzReadFile(const std::string& path);
void FuzzWriteFile(const std::string& path, const std::string& bytes);

}  // namespace vorn

void VornFuzzSeeds(vorn::FuzzSeeds& seeds);
// Optional (weak default: nothing).
void VornFuzzInit();

// A broken promise of the code under test: abort so that libFuzzer keeps the input.
#define VORN_FUZZ_CHECK(cond)                                                            \
  do {                                                                                   \
    if (!(cond)) {                                                                       \
      __builtin_fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      __builtin_trap();                                                                  \
    }                                                                                    \
  } while (0)
