// The helper process for real: forked from the test, reading a folder held
// in memory (the fork's own copy), handing its summaries over.
#include "helper/read_in_helper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "helper/folder_helper.h"
#include "mailfolder/watched_folder.h"
#include "readahead/read_ahead.h"
#include "tests/test_doubles.h"

namespace {

using namespace std::chrono_literals;

// Messages 0.CNM ... whose values are their numbers; `act` runs before each
// open, in the helper.
std::unique_ptr<MailFolder> memoryFolder(int count, const std::function<void(int)>& act) {
  auto folder =
      std::make_unique<ScriptedFolder>(static_cast<std::size_t>(count), [](std::size_t n) {
        std::string s = std::to_string(n);
        return "Date:          d" + s + "\nSubject:       s" + s + "\nFrom:          f" + s +
               "\nX-\n";
      });
  if (act) {
    folder->cue = [act](ScriptedCall call, std::size_t index, const std::string&) {
      if (call == ScriptedCall::openingMessage) act(static_cast<int>(index));
      return true;
    };
  }
  return folder;
}

HelperReading readingOf(int count, std::function<void(int)> act, ThreadStarter starter) {
  // A path of its own per test: a helper marks the folder it reads.
  static int runs = 0;
  HelperReading reading;
  reading.mailPath =
      "/nonexistent/tarnic-test-" + std::to_string(getpid()) + "-" + std::to_string(++runs);
  // As the program reads a folder there: every call marked, and readers
  // that show theirs on the helper's board.
  reading.openSource = [count, act, starter](const HelperSide& side) {
    ReadAheadPlan plan = forcedReaders(4, 16);
    plan.startThread = starter;
    auto open = [count, act](const std::string&) -> std::unique_ptr<MailFolder> {
      return memoryFolder(count, act);
    };
    return readFolderInHelper(openWatchedFolder(open, "memory"), std::move(plan), side, nullptr,
                              nullptr);
  };
  reading.deadline = 2s;
  return reading;
}

std::size_t countAll(MessageSource& source, bool& inOrder) {
  std::size_t n = 0;
  MessageSummary summary;
  inOrder = true;
  while (source.next(summary)) {
    inOrder = inOrder && summary.subject == "s" + std::to_string(n);
    ++n;
  }
  return n;
}

// Readers or none, in the helper the folder is read whole and in order.
TEST(ReadInHelper, TheWholeFolderComesInOrderWithReadersOrWithoutThem) {
  ThreadStarter none = [](std::function<void()>) { return false; };
  for (const ThreadStarter& starter : {ThreadStarter(startBackgroundThread), none}) {
    HelperMessages handed = readInHelper(readingOf(300, nullptr, starter));
    ASSERT_NE(handed.source, nullptr);
    EXPECT_GE(handed.input, 0);
    bool inOrder = false;
    EXPECT_EQ(countAll(*handed.source, inOrder), 300u);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(handed.source->end(), ReadingEnd::complete);
  }
}

TEST(ReadInHelper, AHelperThatCrashesEndsTheMessagesAsLost) {
  ThreadStarter none = [](std::function<void()>) { return false; };
  HelperMessages handed = readInHelper(readingOf(
      20,
      [](int n) {
        if (n == 4) std::raise(SIGKILL);
      },
      none));
  ASSERT_NE(handed.source, nullptr);
  bool inOrder = false;
  EXPECT_EQ(countAll(*handed.source, inOrder), 4u);
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(handed.source->end(), ReadingEnd::helperLost);
}

TEST(ReadInHelper, AnOpenThatNeverReturnsIsSeenFromHere) {
  ThreadStarter none = [](std::function<void()>) { return false; };
  HelperReading reading = readingOf(
      20,
      [](int n) {
        while (n == 6) std::this_thread::sleep_for(1h);
      },
      none);
  // Long enough that no call which returns is taken for stuck on a loaded machine.
  reading.deadline = 2s;
  HelperMessages handed = readInHelper(reading);
  ASSERT_NE(handed.source, nullptr);
  bool inOrder = false;
  EXPECT_EQ(countAll(*handed.source, inOrder), 6u);
  EXPECT_EQ(handed.source->end(), ReadingEnd::noAnswer);
  ASSERT_TRUE(handed.source->stuck());
  EXPECT_EQ(handed.source->stuck()->what, FolderCall::openingMessage);
  EXPECT_EQ(handed.source->stuck()->name, "6.CNM");
  handed.source.reset();  // ends the helper that sleeps in its open
}

}  // namespace
