/*
 * Writes to the log from several threads, then reads the file back once all have joined. Each line
 * carries its thread and line number, so a torn, lost or doubled entry shows up in the counts.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "support/app/AppFixture.h"

namespace vorn {

// Eight threads logging at once leave every line whole.
TEST_F(AppTest, EightThreadsLogWholeLines) {
  constexpr int kThreads = 8, kLines = 200;
  const std::string filler(300, '#');
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &filler] {
      for (int i = 0; i < kLines; ++i) {
        WriteLogStr(StrFormat("T%d line %d %s end", t, i, filler.c_str()));
        // This runs for i = 0, 50, 100 and 150, so 8 threads report 32 errors, which is 1600 / 50.
        if (i % 50 == 0) ReportError(StrFormat("T%d error %d", t, i));
      }
    });
  for (auto& th : threads) th.join();
  std::istringstream log(ReadLog());
  const std::regex whole("T([0-7]) line ([0-9]+) #{300} end");
  std::vector<int> seen(kThreads * kLines, 0);
  int lines = 0;
  for (std::string line; std::getline(log, line);) {
    // Skips the start-up lines and the error entries, which begin with T as well but lack " line
    // ".
    if (line.empty() || line[0] != 'T' || line.find(" line ") == std::string::npos) continue;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, whole)) << line.substr(0, 80);
    ++seen[std::stoi(m[1]) * kLines + std::stoi(m[2])];
    ++lines;
  }
  EXPECT_EQ(lines, kThreads * kLines);
  for (int count : seen) EXPECT_EQ(count, 1);
  const std::string errors = App().Log().GetEventLog().GetPending();
  int entries = 0;
  for (size_t pos = 0; (pos = errors.find(" error ", pos)) != std::string::npos; ++pos) ++entries;
  EXPECT_EQ(entries, kThreads * kLines / 50);
}

}  // namespace vorn
