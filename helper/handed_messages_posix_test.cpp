#include "helper/handed_messages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "tests/hostile_board.h"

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
  bool released() const { return released_; }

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
    EXPECT_EQ(messages.end(), ReadingEnd::helperLost);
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
    h.board.beginMessage(2, "0003.CNM").store(CallStamp(1), std::memory_order_relaxed);  // long ago
    std::this_thread::sleep_for(300ms);
    h.send(1);
    h.hang();
  });
  // Shorter, it would end the wait for the second message, for which the
  // helper shows no call.
  HandedMessages messages(helper.input(), helper.board, DEADLINE);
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

// However the helper behaves, this process's own clock ends the wait: a
// helper that falls silent, shows nothing, leaves its entry torn, shows a
// kind of call the program does not have, a stamp from the future that moves
// at every look, or a fresh call now and then.
struct HostileHelper {
  const char* what;
  std::function<void(ScriptedHelper&)> script;
  std::size_t sent;    // messages handed over before it goes wrong
  bool callShown;      // the line names a call
  int leastDeadlines;  // the wait lasts at least this many deadlines
};

constexpr auto SHORT_DEADLINE = 100ms;

void untilReleased(ScriptedHelper& h, const std::function<void()>& look) {
  while (!h.released()) {
    look();
    std::this_thread::sleep_for(1ms);
  }
}

const std::string SHOWN = "0002.CNM";

const HostileHelper HOSTILE_HELPERS[] = {
    {"falls silent after a message",
     [](ScriptedHelper& h) {
       h.send(0);
       h.board.endCall();
       h.hang();
     },
     1, false, 1},
    {"shows nothing at all", [](ScriptedHelper& h) { h.hang(); }, 0, false, 1},
    {"leaves its entry torn",
     [](ScriptedHelper& h) {
       h.send(0);
       HostileBoard::handing(h.board, {1, 1, 0, CallStamp::now(), 0, ""});
       h.hang();
     },
     1, false, 1},
    {"shows a kind above the known ones",
     [](ScriptedHelper& h) {
       h.send(0);
       HostileBoard::handing(h.board, {2, 200, 0, CallStamp::now(), 0, ""});
       h.hang();
     },
     1, false, 1},
    {"shows a stamp from the future that moves at every look",
     [](ScriptedHelper& h) {
       h.send(0);
       std::int64_t ahead = CallStamp::at(SteadyClock::now() + 1h).stored();
       untilReleased(h, [&] {
         h.board.beginMessage(1, SHOWN).store(CallStamp(++ahead));
         HostileBoard::handing(h.board, {2, 0, 0, CallStamp(ahead), 0, ""});
       });
     },
     1, false, 1},
    {"shows a fresh call before each one is due",
     [](ScriptedHelper& h) {
       h.send(0);
       untilReleased(h, [&] { h.board.beginCall(FolderCall::openingMessage, &SHOWN); });
     },
     1, true, 6},
};

TEST(HandedMessages, AHostileHelperHoldsTheReportNoLongerThanItsBound) {
  for (const HostileHelper& hostile : HOSTILE_HELPERS) {
    SCOPED_TRACE(hostile.what);
    auto start = std::chrono::steady_clock::now();
    ScriptedHelper helper(hostile.script);
    HandedMessages messages(helper.input(), helper.board, SHORT_DEADLINE);
    std::vector<MessageSummary> got = readAll(messages);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(got.size(), hostile.sent);
    EXPECT_EQ(messages.end(), ReadingEnd::noAnswer);
    ASSERT_TRUE(messages.stuck());
    EXPECT_EQ(messages.stuck()->shown, hostile.callShown);
    if (hostile.callShown) {
      EXPECT_EQ(messages.stuck()->name, SHOWN);
      // A fresh call every millisecond reaches the deadline only where the
      // helper's thread was kept from running that long.
      if (messages.stuck()->deadlines == 1) continue;
    }
    EXPECT_EQ(messages.stuck()->deadlines, hostile.leastDeadlines);
    EXPECT_GE(waited, hostile.leastDeadlines * SHORT_DEADLINE - 20ms);
  }
}

// Each message of a stream comes well within its bound: only the number of
// names listed before the first message was read ends it. What came past
// that number is not shown, and the reading ends there.
TEST(HandedMessages, AHelperHandsOverNoMoreThanItListed) {
  ScriptedHelper helper([](ScriptedHelper& h) {
    std::string listed;
    appendListedRecord(listed, 3);
    h.write(listed);
    for (int n = 0; n < 1000; ++n) h.send(n);
    h.hang();
  });
  HandedMessages messages(helper.input(), helper.board, DEADLINE);
  std::vector<MessageSummary> got = readAll(messages);
  ASSERT_EQ(got.size(), 3u);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(got[static_cast<std::size_t>(n)], summaryOf(n));
  EXPECT_EQ(messages.end(), ReadingEnd::helperLost);
}

// A helper whose start takes long shows its start as a call: the line names
// it once it has run for the deadline.
TEST(HandedMessages, TheHelpersStartCountsAsACall) {
  ScriptedHelper helper([](ScriptedHelper& h) { h.hang(); });
  helper.board.beginCall(FolderCall::openingFolder, nullptr);
  HandedMessages messages(helper.input(), helper.board, SHORT_DEADLINE);
  EXPECT_TRUE(readAll(messages).empty());
  ASSERT_TRUE(messages.stuck());
  EXPECT_TRUE(messages.stuck()->shown);
  EXPECT_EQ(messages.stuck()->what, FolderCall::openingFolder);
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
  auto now = [] { return CallStamp::at(SteadyClock::now()); };
  EXPECT_FALSE(board.handingCall(now()));
  std::string longName(BOARD_NAME + 40, 'n');
  board.beginCall(FolderCall::listing, &longName);
  std::optional<BoardCall> call = board.handingCall(now());
  ASSERT_TRUE(call);
  EXPECT_EQ(call->name.size(), BOARD_NAME);
  board.endCall();
  EXPECT_FALSE(board.handingCall(now()));
  board.beginCall(static_cast<FolderCall>(200), nullptr);
  EXPECT_FALSE(board.handingCall(now()));
  // A slot shows the message it was given, not one that shares it.
  board.beginMessage(3, "0004.CNM").store(CallStamp(5), std::memory_order_relaxed);
  EXPECT_TRUE(board.messageCall(3, now()));
  EXPECT_FALSE(board.messageCall(3 + BOARD_SLOTS, now()));
  EXPECT_FALSE(board.messageCall(4, now()));
}

}  // namespace
