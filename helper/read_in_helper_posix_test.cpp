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

std::string nameOf(int n) {
  return std::to_string(n) + ".CNM";
}

// Messages 0.CNM ... whose values are their numbers; `act` runs before each
// open, in the helper.
class MemoryFolder : public MailFolder {
 public:
  MemoryFolder(int count, std::function<void(int)> act) : count_(count), act_(std::move(act)) {}
  bool nextMessage(std::string& name) override {
    if (listed_ == count_) return false;
    name = nameOf(listed_++);
    return true;
  }
  std::unique_ptr<MessageFile> openMessage(const std::string& name) override {
    int n = std::stoi(name);
    if (act_) act_(n);
    texts_[n % 64] = "Date:          d" + std::to_string(n) + "\nSubject:       s" +
                     std::to_string(n) + "\nFrom:          f" + std::to_string(n) + "\nX-\n";
    return std::make_unique<MemoryMessageFile>(texts_[n % 64]);
  }

 private:
  int count_;
  int listed_ = 0;
  std::function<void(int)> act_;
  std::string texts_[64];
};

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
      return std::make_unique<MemoryFolder>(count, act);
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
  for (const ThreadStarter& starter : {ThreadStarter(startReaderThread), none}) {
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
  EXPECT_EQ(handed.source->end(), ReadingEnd::readerLost);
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
