#include "helper/handed_messages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A stuck call in these tests never returns: any deadline shows it, and one
// this long is never reached by a call that returns, however loaded the
// machine.
constexpr auto DEADLINE = 2s;

MessageSummary summaryOf(int n) {
  std::string s = std::to_string(n);
  return {"day " + s, "subject " + s, "from " + s};
}

// A helper played by a thread of the test: it writes records and shows calls
// on a board, as the script says.
class ScriptedHelper {
 public:
  explicit ScriptedHelper(std::function<void(ScriptedHelper&)> script) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    input_ = ends[0];
    output_ = ends[1];
    thread_ = std::thread([this, script = std::move(script)] {
      script(*this);
      close(output_);
    });
  }
  ScriptedHelper(const ScriptedHelper&) = delete;
  ScriptedHelper& operator=(const ScriptedHelper&) = delete;
  ~ScriptedHelper() {
    released_ = true;
    thread_.join();
    close(input_);
  }

  void send(int n) {
    std::string bytes;
    appendSummaryRecord(bytes, static_cast<std::uint32_t>(n), summaryOf(n));
    write(bytes);
  }
  void end(int count) {
    std::string bytes;
    appendEndRecord(bytes, static_cast<std::uint32_t>(count));
    write(bytes);
  }
  void write(const std::string& bytes) {
    ASSERT_EQ(::write(output_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // A call that does not return while the test lives.
  void hang() {
    while (!released_) std::this_thread::sleep_for(1ms);
  }

  CallBoard board;
  int input() const { return input_; }

 private:
  int input_ = -1;
  int output_ = -1;
  std::atomic<bool> released_{false};
  std::thread thread_;
};

std::vector<MessageSummary> readAll(MessageSource& source) {
  std::vector<MessageSummary> got;
  MessageSummary summary;
  while (source.next(summary)) got.push_back(summary);
  return got;
}

TEST(HandedMessages, EverySummaryInOrderThenTheEnd) {
  ScriptedHelper helper([](ScriptedHelper& h) {
    for (int n = 0; n < 5; ++n) h.send(n);
    h.end(5);
  });
  HandedMessages messages(helper.input(), helper.board, DEADLINE);
  EXPECT_TRUE(messages.hasNext());
  std::vector<MessageSummary> got = readAll(messages);
  ASSERT_EQ(got.size(), 5u);
  for (int n = 0; n < 5; ++n) EXPECT_EQ(got[static_cast<std::size_t>(n)], summaryOf(n));
  EXPECT_EQ(messages.end(), ReadingEnd::complete);
  EXPECT_FALSE(messages.hasNext());
}

TEST(HandedMessages, AHelperThatEndsWithoutTheEndRecordIsLost) {
  for (bool partRecord : {false, true}) {
    ScriptedHelper helper([partRecord](ScriptedHelper& h) {
      h.send(0);
      h.send(1);
      if (partRecord) h.write(std::string("\x01\0\0\0", 4));
    });
    HandedMessages messages(helper.input(), helper.board, DEADLINE);
    EXPECT_EQ(readAll(messages).size(), 2u) << "what came whole is shown";
    EXPECT_EQ(messages.end(), ReadingEnd::readerLost);
    EXPECT_FALSE(messages.stuck());
  }
}

// The call of the thread that hands over holds up every message: the
// listing, or a message it reads itself.
TEST(HandedMessages, AHandingCallThatDoesNotReturnEndsTheMessages) {
  const std::string name = "0002.CNM";
  ScriptedHelper helper([&name](ScriptedHelper& h) {
    h.send(0);
    h.board.beginCall(FolderCall::openingMessage, &name);
    h.hang();
  });
  HandedMessages messages(helper.input(), helper.board, 200ms);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(readAll(messages).size(), 1u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms - 20ms);
  EXPECT_EQ(messages.end(), ReadingEnd::noAnswer);
  ASSERT_TRUE(messages.stuck());
  EXPECT_EQ(messages.stuck()->what, FolderCall::openingMessage);
  EXPECT_EQ(messages.stuck()->name, name);
}

// A reader's call counts only for the message the report waits for: one
// stuck on a later message holds up nothing before it.
TEST(HandedMessages, AReadersCallCountsForTheMessageAwaitedOnly) {
  ScriptedHelper helper([](ScriptedHelper& h) {
    h.send(0);
    h.board.beginMessage(2, "0003.CNM").store(1, std::memory_order_relaxed);  // long ago
    std::this_thread::sleep_for(300ms);
    h.send(1);
    h.hang();
  });
  HandedMessages messages(helper.input(), helper.board, 100ms);
  EXPECT_EQ(readAll(messages).size(), 2u);
  EXPECT_EQ(messages.end(), ReadingEnd::noAnswer);
  ASSERT_TRUE(messages.stuck());
  EXPECT_EQ(messages.stuck()->what, FolderCall::reading);
  EXPECT_EQ(messages.stuck()->name, "0003.CNM");
}

// Summaries the helper wrote before a call stuck are shown, as readers'
// ready entries are in this process: a report held at a page prompt past the
// deadline still gets what waits in the pipe.
TEST(HandedMessages, WhatWaitsInThePipeIsShownBeforeTheStuckCall) {
  const std::string name = "0004.CNM";
  ScriptedHelper helper([&name](ScriptedHelper& h) {
    for (int n = 0; n < 3; ++n) h.send(n);
    h.board.beginCall(FolderCall::openingMessage, &name);
    h.hang();
  });
  HandedMessages messages(helper.input(), helper.board, 100ms);
  std::this_thread::sleep_for(300ms);  // the report waits for a key
  EXPECT_EQ(readAll(messages).size(), 3u);
  EXPECT_EQ(messages.end(), ReadingEnd::noAnswer);
  ASSERT_TRUE(messages.stuck());
  EXPECT_EQ(messages.stuck()->name, name);
}

// Both processes read one steady clock: a call cannot have begun after now.
// A stamp from the future counts from when it was first seen, so it neither
// holds the report forever nor overflows when the deadline is added.
TEST(HandedMessages, AStampFromTheFutureCountsFromWhenItWasSeen) {
  auto hourAhead = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       (std::chrono::steady_clock::now() + 1h).time_since_epoch())
                       .count();
  for (std::int64_t stamp : {static_cast<std::int64_t>(hourAhead), INT64_MAX}) {
    ScriptedHelper helper([stamp](ScriptedHelper& h) {
      h.board.beginMessage(0, "0001.CNM").store(stamp, std::memory_order_relaxed);
      h.hang();
    });
    HandedMessages messages(helper.input(), helper.board, 100ms);
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(readAll(messages).empty());
    EXPECT_EQ(messages.end(), ReadingEnd::noAnswer) << stamp;
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms - 20ms) << stamp;
    ASSERT_TRUE(messages.stuck());
    EXPECT_EQ(messages.stuck()->name, "0001.CNM");
  }
}

// Only time inside one call counts: a folder whose every call returns well
// within the deadline is read to its end, however long that takes.
TEST(HandedMessages, ASlowFolderWhoseCallsReturnIsReadToItsEnd) {
  constexpr int COUNT = 120;
  const std::string name = "a message";
  ScriptedHelper helper([&name](ScriptedHelper& h) {
    for (int n = 0; n < COUNT; ++n) {
      h.board.beginCall(FolderCall::reading, &name);
      std::this_thread::sleep_for(10ms);
      h.board.endCall();
      h.send(n);
    }
    h.end(COUNT);
  });
  // The run takes longer than the deadline; no call comes near it.
  HandedMessages messages(helper.input(), helper.board, 1s);
  EXPECT_EQ(readAll(messages).size(), static_cast<std::size_t>(COUNT));
  EXPECT_EQ(messages.end(), ReadingEnd::complete);
}

// What the board shows is checked as it is read: a call of a kind the
// program does not have is not one, and a name is never longer than its
// bound.
TEST(HandedMessages, TheBoardShowsOnlyWhatMayBeThere) {
  CallBoard board;
  EXPECT_FALSE(board.handingCall());
  std::string longName(BOARD_NAME + 40, 'n');
  board.beginCall(FolderCall::listing, &longName);
  std::optional<BoardCall> call = board.handingCall();
  ASSERT_TRUE(call);
  EXPECT_EQ(call->name.size(), BOARD_NAME);
  board.endCall();
  EXPECT_FALSE(board.handingCall());
  board.beginCall(static_cast<FolderCall>(200), nullptr);
  EXPECT_FALSE(board.handingCall());
  // A slot shows the message it was given, not one that shares it.
  board.beginMessage(3, "0004.CNM").store(5, std::memory_order_relaxed);
  EXPECT_TRUE(board.messageCall(3));
  EXPECT_FALSE(board.messageCall(3 + BOARD_SLOTS));
  EXPECT_FALSE(board.messageCall(4));
}

}  // namespace
