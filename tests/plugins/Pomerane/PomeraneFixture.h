#pragma once
// The recipes bound in-process to the real host: a project object with the
// local functions (project.*, application.*, calcman.*), the client library
// bound through the plug-in handle "Pomerane", and recording stand-ins of
// the ten calc.HF functions the recipes call and of "Quenta.RunScriptEx"
// (the one-line commands). Every call is kept as one line of text:
//   "Inflate(HF,DM,1,0.75)", "InflateMosaic(HF,S1,<path>,,64,F,DM,1,1)",
//   "qta:calcman.AddCalcStage \"Inflate (1)\""
// Handles read as HF, DM, F (a format), or S1, S2 ... by first appearance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Var.h"
#include "maps/MapWrap.h"
#include "support/core/ReportRecorder.h"
#include "support/extensions/InProcessPlugin.h"
#include "support/project/ProjectHost.h"

namespace vorn::test {

struct SPomeraneFakes {
  std::vector<std::string> calls;  // passes and script lines, in order
  int failPass = 0;                // the n-th pass call (1-based) answers false
  int passCount = 0;
  bool withScript = true;                 // "Quenta.RunScriptEx" registered
  std::string tempDir;                    // application.GetTempDir's answer
  std::string saveAsAnswer;               // project.SaveProjectAsUI's answer
  std::vector<std::string> failingLines;  // lines that answer false
  std::vector<const CVar*> others;        // handles labelled S1, S2 ...
  std::vector<std::string> boxes;         // texts of the boxes shown
  int boxAnswer = 1;                      // their answer (OK)
};
SPomeraneFakes& Fakes();

class PomeraneTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // A design map of that size with these altitudes (row by row, repeated)
  // and the erosion byte of every pixel.
  void MakeDM(int w, int h, bool erosion, int16_t altitude = 100);
  CMapWrap* Map(const char* name);
  void SetSetting(const char* name, bool value);
  void SetSetting(const char* name, int32_t value);
  void SetSetting(const char* name, float value);

  // Runs the recipe's entry with a fresh result variable; value is the
  // variable's bool afterwards.
  bool Run(const char* recipe, bool* value = nullptr);
  // The pass calls only, and the script lines only.
  std::vector<std::string> Passes() const;
  std::vector<std::string> Lines() const;
  int CountLines(const std::string& prefix) const;

  CProjectHost host;
  CReportRecorder rec;
  CInProcessPlugin plugin{"Pomerane"};
};

}  // namespace vorn::test
