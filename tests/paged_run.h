// A report paged in a real terminal: the program run on a folder of numbered
// messages under a pseudo-terminal, its report going to a file, so that where
// it waits and what it wrote can be read exactly.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/pty_session.h"
#include "tests/report_text.h"
#include "tests/temp_folder.h"

// A folder of `messages` new-mail files, each with its number as subject.
inline void fill(const TempFolder& folder, int messages) {
  for (int i = 1; i <= messages; ++i) {
    folder.message("m" + std::to_string(i) + ".CNM", "day", "s" + std::to_string(i), "f");
  }
}

// The program run with `options`, then the folder, "ann" and "mercury".
class PagedRun {
 public:
  PagedRun(int messages, std::vector<std::string> options) {
    fill(folder_, messages);
    Launch launch;
    launch.arguments = std::move(options);
    launch.arguments.insert(launch.arguments.end(), {folder_.str(), "ann", "mercury"});
    launch.standardOutput = report();
    session_ = std::make_unique<PtySession>(launch);
  }

  std::string report() const { return (out_.path() / "report").string(); }
  std::string written() const { return readReport(report()); }

  // True when the program waits for a key with exactly `prompts` page prompts
  // written and, if `summary`, the summary too.
  bool waitsAt(std::size_t prompts, bool summary) {
    return ::waitsAt(*session_, report(), prompts, summary);
  }

  void press(const std::string& key) { session_->send(key); }

  int finish() {
    int status = -1;
    EXPECT_TRUE(session_->waitExit(status));
    return status;
  }

 private:
  TempFolder folder_;
  TempFolder out_;
  std::unique_ptr<PtySession> session_;
};
