// A long report in a real terminal: where it stops, what a key does there.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "tests/pty_session.h"
#include "tests/report_text.h"
#include "tests/temp_folder.h"

namespace {

// A folder of `messages` new-mail files, each with its number as subject.
void fill(const TempFolder& folder, int messages) {
  for (int i = 1; i <= messages; ++i) {
    folder.message("m" + std::to_string(i) + ".CNM", "day", "s" + std::to_string(i), "f");
  }
}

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

  // True when the program is waiting with exactly `prompts` page prompts written
  // and, if `summary`, the summary written.
  bool waitsAt(std::size_t prompts, bool summary) {
    for (int tries = 0; tries < 100; ++tries) {
      session_->drain(20);
      std::string text = written();
      bool atSummary = text.ends_with(SUMMARY_PROMPT);
      if (text.ends_with(summary ? SUMMARY_PROMPT : PAGE_PROMPT) &&
          count(text, PAGE_PROMPT) == prompts && atSummary == summary) {
        // Waiting for a key, and still a moment later.
        if (!session_->waitForKeyWaitModes(true)) return false;
        session_->drain(100);
        return session_->running() && written() == text;
      }
    }
    ADD_FAILURE() << "not waiting as expected:\n" << written();
    return false;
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

TEST(Paging, FourFullEntriesDoNotPause) {
  PagedRun run(4, {});
  ASSERT_TRUE(run.waitsAt(0, true));
  run.press(" ");
  EXPECT_EQ(WEXITSTATUS(run.finish()), 0);
}

TEST(Paging, FiveFullEntriesPauseOnceBeforeTheSummary) {
  PagedRun run(5, {});
  ASSERT_TRUE(run.waitsAt(1, false));
  run.press(" ");
  ASSERT_TRUE(run.waitsAt(1, true));
  EXPECT_TRUE(run.written().ends_with(PAGE_PROMPT + "\n\n  5" + SUMMARY_PROMPT));
  run.press(" ");
  EXPECT_EQ(WEXITSTATUS(run.finish()), 0);
  EXPECT_TRUE(run.written().ends_with("  5" + SUMMARY_PROMPT + "\n\n"));
}

TEST(Paging, EveryFifthEntryAndAnyKeyGoesOn) {
  PagedRun run(11, {});
  ASSERT_TRUE(run.waitsAt(1, false));
  std::string first = run.written();
  // Entries are in directory order: the fifth may hold any of the subjects.
  std::string beforePrompt = first.substr(0, first.size() - PAGE_PROMPT.size());
  EXPECT_TRUE(std::regex_search(
      beforePrompt, std::regex("\n5\\)\tDate:\t\tday\n\tSubject:\ts[0-9]+\n\tFrom:\t\tf\n\n$")))
      << first;
  EXPECT_EQ(count(first, "\tSubject:\t"), 5u);
  run.press("x");
  ASSERT_TRUE(run.waitsAt(2, false));
  EXPECT_EQ(count(run.written(), "\tSubject:\t"), 10u);
  EXPECT_NE(run.written().find(PAGE_PROMPT + "\n\n6)\tDate:\t\tday\n"), std::string::npos);
  run.press(" ");
  ASSERT_TRUE(run.waitsAt(2, true));
  run.press("\r");
  EXPECT_EQ(WEXITSTATUS(run.finish()), 0);
}

TEST(Paging, AnsweringCSwitchesToContinuousButTheSummaryStillWaits) {
  for (const std::string key : {"c", "C"}) {
    PagedRun run(30, {});
    ASSERT_TRUE(run.waitsAt(1, false));
    run.press(key);
    ASSERT_TRUE(run.waitsAt(1, true)) << key;
    EXPECT_NE(run.written().find("  30" + SUMMARY_PROMPT), std::string::npos);
    run.press(" ");
    EXPECT_EQ(WEXITSTATUS(run.finish()), 0);
  }
}

TEST(Paging, TheContinuousOptionNeverPauses) {
  PagedRun run(30, {"-c"});
  ASSERT_TRUE(run.waitsAt(0, true));
  EXPECT_EQ(count(run.written(), "\tFrom:\t\t"), 30u);
  run.press(" ");
  EXPECT_EQ(WEXITSTATUS(run.finish()), 0);
}

TEST(Paging, OneLineEntriesPauseAfterTheNinthThenEveryTenth) {
  PagedRun run(30, {"-s", "-f"});
  ASSERT_TRUE(run.waitsAt(1, false));
  EXPECT_EQ(count(run.written(), "\tDate:\t\t"), 9u);
  run.press(" ");
  ASSERT_TRUE(run.waitsAt(2, false));
  EXPECT_EQ(count(run.written(), "\tDate:\t\t"), 19u);
  run.press(" ");
  ASSERT_TRUE(run.waitsAt(3, false));
  EXPECT_EQ(count(run.written(), "\tDate:\t\t"), 29u);
  run.press(" ");
  ASSERT_TRUE(run.waitsAt(3, true));
  run.press(" ");
  EXPECT_EQ(WEXITSTATUS(run.finish()), 0);
}

TEST(Paging, ACursorKeyLetsExactlyTheNextPromptPassAndIsNotC) {
  PagedRun run(30, {});
  ASSERT_TRUE(run.waitsAt(1, false));
  run.press("\x1b[C");  // Right arrow: 224 here, its scan code at the next prompt
  ASSERT_TRUE(run.waitsAt(3, false));
  EXPECT_EQ(count(run.written(), "\tFrom:\t\t"), 15u);
  run.press(" ");
  ASSERT_TRUE(run.waitsAt(4, false));
  run.press("c");
  ASSERT_TRUE(run.waitsAt(4, true));
  run.press(" ");
  EXPECT_EQ(WEXITSTATUS(run.finish()), 0);
}

TEST(Paging, F9sHeldCodeReadsAsC) {
  PagedRun run(30, {});
  ASSERT_TRUE(run.waitsAt(1, false));
  run.press("\x1b[20~");  // F9: 0, then 67 at the next prompt, which is "C"
  ASSERT_TRUE(run.waitsAt(2, true));
  EXPECT_EQ(count(run.written(), "\tFrom:\t\t"), 30u);
  run.press(" ");
  EXPECT_EQ(WEXITSTATUS(run.finish()), 0);
}

TEST(Paging, WithoutAKeyboardEveryPauseReturnsAtOnce) {
  TempFolder folder;
  fill(folder, 30);
  Detached run = runDetached({folder.str(), "ann", "mercury"});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(count(run.output, PAGE_PROMPT + "\n\n"), 6u);
  EXPECT_TRUE(run.output.ends_with("  30" + SUMMARY_PROMPT + "\n\n"));
}

}  // namespace
