#include "readahead/read_ahead.h"
#include "tests/test_doubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

// Gives up a wait the test should never need, so that a fault shows as a
// failure rather than a hung test. No result depends on it.
constexpr auto WATCHDOG = std::chrono::seconds(30);

std::string messageBytes(std::size_t index) {
  std::string n = std::to_string(index);
  return "Date:          d" + n + "\nSubject:       s" + n + "\nFrom:          f" + n + "\nX-\n";
}

MessageSummary summaryOf(std::size_t index) {
  std::string n = std::to_string(index);
  return {"d" + n, "s" + n, "f" + n};
}

// Opens that finish in a scripted order: an open waits until every message
// scripted before it has been opened. It notes how far the listing and the
// opening have gone.
class OpenOrder {
 public:
  OpenOrder(std::size_t count, const std::vector<std::size_t>& finishOrder) : rank_(count) {
    for (std::size_t r = 0; r < finishOrder.size(); ++r) rank_[finishOrder[r]] = r;
  }

  // The answer to the folder's calls.
  bool call(ScriptedCall call, std::size_t index) {
    std::unique_lock lock(mutex_);
    if (call == ScriptedCall::listed) listed_ = index + 1;
    if (call != ScriptedCall::openingMessage) return true;
    if (index >= listed_) openedUnlisted = true;
    highestOpened_ = std::max(highestOpened_, index + 1);
    if (!changed_.wait_for(lock, WATCHDOG, [&] { return finished_ == rank_[index]; })) {
      watchdogFired = true;
    }
    ++finished_;
    finishedOrder.push_back(index);
    changed_.notify_all();
    return true;
  }

  // Messages listed, and the highest message number opened (from 1).
  std::size_t listed() {
    std::lock_guard lock(mutex_);
    return listed_;
  }
  std::size_t highestOpened() {
    std::lock_guard lock(mutex_);
    return highestOpened_;
  }
  // Waits until every listed message has been opened.
  void awaitListedOpened() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, WATCHDOG, [&] { return finished_ == listed_; })) {
      watchdogFired = true;
    }
  }

  std::vector<std::size_t> finishedOrder;
  bool openedUnlisted = false;
  bool watchdogFired = false;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::size_t> rank_;
  std::size_t listed_ = 0;
  std::size_t finished_ = 0;
  std::size_t highestOpened_ = 0;
};

// A folder of `count` messages named 0.CNM, 1.CNM ... whose opens finish as
// `order` says. Every third message cannot be opened.
std::shared_ptr<ScriptedFolder> orderedFolder(std::size_t count,
                                              const std::shared_ptr<OpenOrder>& order) {
  auto folder =
      std::make_shared<ScriptedFolder>(count, [](std::size_t index) -> std::optional<std::string> {
        if (index % 3 == 2) return std::nullopt;
        return messageBytes(index);
      });
  folder->cue = [order](ScriptedCall call, std::size_t index, const std::string&) {
    return order->call(call, index);
  };
  return folder;
}

// Opens finish back to front within each group of `group` messages.
std::vector<std::size_t> reversedGroups(std::size_t count, std::size_t group) {
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  for (std::size_t at = 0; at < count; at += group) {
    std::reverse(order.begin() + static_cast<std::ptrdiff_t>(at),
                 order.begin() + static_cast<std::ptrdiff_t>(std::min(at + group, count)));
  }
  return order;
}

std::vector<std::size_t> inOrder(std::size_t count) {
  return reversedGroups(count, 1);
}

MessageSummary expectedSummary(std::size_t index) {
  return index % 3 == 2 ? MessageSummary{} : summaryOf(index);
}

// Takes every message, each over what the one before it left, and checks it
// is the folder's next, with its own values.
void expectAllInOrder(ReadAhead& messages, std::size_t count) {
  MessageSummary summary{"stale", "stale", "stale"};
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_TRUE(messages.next(summary)) << i;
    EXPECT_EQ(summary, expectedSummary(i)) << i;
  }
  EXPECT_FALSE(messages.next(summary));
}

TEST(ReadAhead, ReadsThatFinishOutOfOrderStillComeInTheFolderOrder) {
  const std::size_t readers = 4;
  const std::size_t count = 41;
  auto order = std::make_shared<OpenOrder>(count, reversedGroups(count, readers));
  auto folder = orderedFolder(count, order);
  {
    ReadAhead messages(folder, forcedReaders(readers, 16));
    expectAllInOrder(messages, count);
    EXPECT_FALSE(messages.hasNext());
  }
  EXPECT_FALSE(order->watchdogFired);
  // The reads really did finish back to front: several ran at once.
  EXPECT_EQ(order->finishedOrder, reversedGroups(count, readers));
}

TEST(ReadAhead, NeverOpensMoreThanTheWindowAheadOfTheMessageHandedOut) {
  for (std::size_t window : {1u, 5u, 16u, 64u}) {
    const std::size_t count = 200;
    auto order = std::make_shared<OpenOrder>(count, inOrder(count));
    auto folder = orderedFolder(count, order);
    ReadAhead messages(folder, forcedReaders(4, window));
    MessageSummary summary;
    std::size_t handedOut = 0;
    while (messages.next(summary)) {
      ++handedOut;
      EXPECT_LE(order->highestOpened(), handedOut + window) << window << " " << handedOut;
      if (handedOut % 25 == 0) {
        // As at a page wait: the readers read what is listed, then stop.
        order->awaitListedOpened();
        EXPECT_LE(order->listed(), handedOut + window) << window << " " << handedOut;
        if (handedOut < count) {
          EXPECT_GT(order->listed(), handedOut) << window << " reads ahead";
        }
        EXPECT_LE(order->highestOpened(), handedOut + window) << window << " " << handedOut;
      }
    }
    EXPECT_EQ(handedOut, count);
    EXPECT_FALSE(order->openedUnlisted);
    EXPECT_FALSE(order->watchdogFired);
  }
}

TEST(ReadAhead, SmallFoldersStartNoThread) {
  for (std::size_t count = 0; count <= 10; ++count) {
    CountingStarter threads;
    ReadAheadPlan plan;
    plan.startThread = threads.starter();
    auto order = std::make_shared<OpenOrder>(count, inOrder(count));
    auto folder = orderedFolder(count, order);
    ReadAhead messages(folder, plan);
    expectAllInOrder(messages, count);
    EXPECT_EQ(threads.started, 0u) << count;
    EXPECT_EQ(messages.readersStarted(), 0u) << count;
  }
}

TEST(ReadAhead, ALargerFolderStartsReadersUpToThePlan) {
  CountingStarter threads;
  ReadAheadPlan plan;
  plan.cpus = [] { return std::size_t{8}; };
  plan.startThread = threads.starter();
  const std::size_t count = plan.startAbove + 1;
  auto order = std::make_shared<OpenOrder>(count, inOrder(count));
  auto folder = orderedFolder(count, order);
  ReadAhead messages(folder, plan);
  MessageSummary summary;
  while (messages.next(summary)) {
  }
  EXPECT_GE(threads.started, plan.firstReaders);
  EXPECT_LE(threads.started, plan.readers);
  EXPECT_EQ(messages.readersStarted(), threads.started);
}

// A folder of `count` messages whose every open takes `delay`.
std::shared_ptr<ScriptedFolder> sleepyFolder(std::size_t count, std::chrono::microseconds delay) {
  auto folder = std::make_shared<ScriptedFolder>(count, messageBytes);
  folder->cue = [delay](ScriptedCall call, std::size_t, const std::string&) {
    if (call == ScriptedCall::openingMessage) std::this_thread::sleep_for(delay);
    return true;
  };
  return folder;
}

struct EvidenceCase {
  const char* name;
  std::size_t cpus;
  std::chrono::microseconds readTakes;
  std::chrono::microseconds slowRead;  // a read at least this long counts as slow
  std::size_t fewest;
  std::size_t most;
};

void PrintTo(const EvidenceCase& c, std::ostream* out) {
  *out << c.name;
}

using std::chrono::hours;
using std::chrono::microseconds;
constexpr microseconds NEVER_SLOW = hours(1);

// Each read far longer or far shorter than the slow mark, so that no case
// depends on how busy the machine is: a read never takes less than its
// sleep, and none takes an hour.
const EvidenceCase EVIDENCE_CASES[] = {
    // The report does the reading, between its writes, as fast as a reader.
    {"oneCpuFastReadsNone", 1, microseconds(0), NEVER_SLOW, 0, 0},
    // Waits overlap even on one CPU.
    {"oneCpuSlowReadsSome", 1, microseconds(2000), microseconds(1000), 1, 32},
    // Reads that keep the report waiting but are not slow: only CPU can help.
    {"twoCpusOneReader", 2, microseconds(1000), NEVER_SLOW, 1, 1},
    {"manyCpusAFewReaders", 64, microseconds(1000), NEVER_SLOW, 4, 4},
    {"manyCpusSlowReadsMore", 64, microseconds(2000), microseconds(1000), 5, 32},
};

class ReadersByEvidence : public testing::TestWithParam<EvidenceCase> {};

TEST_P(ReadersByEvidence, StartAsTheCpusAndTheReadsCallFor) {
  const EvidenceCase& c = GetParam();
  CountingStarter threads;
  ReadAheadPlan plan;
  plan.slowRead = c.slowRead;
  plan.cpus = [&c] { return c.cpus; };
  plan.startThread = threads.starter();
  const std::size_t count = 200;
  ReadAhead messages(sleepyFolder(count, c.readTakes), plan);
  MessageSummary summary;
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_TRUE(messages.next(summary)) << i;
    EXPECT_EQ(summary, summaryOf(i)) << i;
  }
  EXPECT_FALSE(messages.next(summary));
  EXPECT_GE(threads.started, c.fewest);
  EXPECT_LE(threads.started, c.most);
  EXPECT_EQ(messages.readersStarted(), threads.started);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadersByEvidence, testing::ValuesIn(EVIDENCE_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ReadAhead, WithoutThreadsEverythingIsReadInTheCallersTurn) {
  for (bool refused : {false, true}) {
    // No readers by plan, or none to be had from the system.
    ReadAheadPlan plan = forcedReaders(refused ? 4 : 0, 8);
    plan.startThread = [](std::function<void()>) { return false; };
    const std::size_t count = 30;
    auto order = std::make_shared<OpenOrder>(count, inOrder(count));
    auto folder = orderedFolder(count, order);
    ReadAhead messages(folder, plan);
    expectAllInOrder(messages, count);
    EXPECT_EQ(messages.readersStarted(), 0u);
  }
}

TEST(ReadAhead, NoFolderHasNoMessages) {
  ReadAhead messages(nullptr, forcedReaders(2, 4));
  MessageSummary summary;
  EXPECT_FALSE(messages.hasNext());
  EXPECT_FALSE(messages.next(summary));
}

// The message that hangs in its open until the test lets it go, as on a file
// system that stopped answering, and what the folder tells.
constexpr std::size_t HANGING = 5;
struct HangingSignals {
  std::promise<void> hanging;
  std::promise<void> release;
  std::promise<void> closed;
};

// A folder of 40 messages whose message HANGING hangs; it tells when it is
// closed.
std::shared_ptr<ScriptedFolder> hangingFolder(const std::shared_ptr<HangingSignals>& signals) {
  auto folder = std::make_shared<ScriptedFolder>(40, [](std::size_t) { return messageBytes(0); });
  folder->cue = [signals, release = signals->release.get_future().share()](
                    ScriptedCall call, std::size_t index, const std::string&) {
    if (call == ScriptedCall::openingMessage && index == HANGING) {
      signals->hanging.set_value();
      release.wait();  // also ends should the test end first
    }
    if (call == ScriptedCall::closingFolder) signals->closed.set_value();
    return true;
  };
  return folder;
}

TEST(ReadAhead, AStuckReaderHoldsUpNeitherEarlierMessagesNorTheEnd) {
  auto signals = std::make_shared<HangingSignals>();
  std::future<void> stuck = signals->hanging.get_future();
  std::future<void> closed = signals->closed.get_future();
  {
    ReadAhead messages(hangingFolder(signals), forcedReaders(4, 16));
    MessageSummary summary;
    for (std::size_t i = 0; i < HANGING; ++i) {
      ASSERT_TRUE(messages.next(summary));
      EXPECT_EQ(summary, summaryOf(0));
    }
    ASSERT_EQ(stuck.wait_for(WATCHDOG), std::future_status::ready);
    // Leaving the scope lets the readers go without waiting for the stuck one.
  }
  // The stuck reader still uses the folder: it must not be closed under it.
  EXPECT_EQ(closed.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  signals->release.set_value();
  // Once it returns, the last reader lets go of the folder.
  EXPECT_EQ(closed.wait_for(WATCHDOG), std::future_status::ready);
}

}  // namespace
