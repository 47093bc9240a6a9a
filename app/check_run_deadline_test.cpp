// The check over a folder that stops answering: a scripted folder whose
// chosen call blocks until the test ends, against a deadline the test sets.
#include "app/check_run.h"
#include "tests/message_text.h"
#include "tests/test_doubles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Long enough that no call which returns at once (all but the stuck one) is
// taken for stuck on a loaded machine; each stuck case waits it out once.
constexpr auto DEADLINE = 1000ms;
// Gives up a wait the test should never need, so that a fault shows as a
// failure rather than a hung test. No result depends on it.
constexpr auto GIVE_UP = 60s;

// Where the scripted folder stops answering.
enum class Stop {
  nowhere,
  openingFolder,
  listing,
  openingMessage,
  reading,
  closingMessage,
  closingFolder
};

std::string messageBytes(int n) {
  std::string s = std::to_string(n);
  return "Date:          d" + s + "\nSubject:       s" + s + "\nFrom:          f" + s + "\nX-\n";
}

std::string entry(int n) {
  std::string s = std::to_string(n);
  return s + ")\tDate:\t\td" + s + "\n\tSubject:\ts" + s + "\n\tFrom:\t\tf" + s + "\n\n";
}

// What a scripted folder does: where it stops answering (the call on
// message `at`, or the listing after `at` names), and how long each call
// that does answer takes.
struct Script {
  int messages = 3;
  Stop stop = Stop::nowhere;
  int at = 0;
  std::chrono::milliseconds eachCall{0};
  // Whether the stuck call is said to reach beyond the folder's file system,
  // as a link's target may.
  bool reachesElsewhere = false;
  // Whether opening message `at` is said to, as opening a link does, while
  // the call that stops is a later one on the same message.
  bool openingReachesElsewhere = false;
};

// `reached` is opened when the stuck call begins, `release` lets it return.
// A reader stuck in the call may outlive the check: the folder shares them.
struct Latches {
  Latch reached;
  Latch release;
  // Confinement as the check asked for it: the process's, and the watching
  // thread's (the thread that took it); noted again at the first open.
  std::atomic<bool> processConfined{false};
  std::atomic<bool> watchConfined{false};
  std::atomic<bool> bothAtFirstOpen{false};
  std::thread::id watchConfinedOn;
};

// A call on the scripted folder: it stops answering where the script says
// (for `release`), and otherwise takes the script's time.
void stallingCall(const Script& script, Latches& latches, Stop what, int message) {
  if (what == script.stop && message == script.at) {
    if (script.reachesElsewhere) CallRecord::beforeReachingElsewhere();
    latches.reached.open();
    latches.release.wait();
  }
  if (script.eachCall > 0ms) std::this_thread::sleep_for(script.eachCall);
}

// Messages 1.CNM ... that stop answering as `script` says.
std::unique_ptr<MailFolder> stallingFolder(const Script& script, std::shared_ptr<Latches> latches) {
  std::vector<ScriptedFolder::Message> messages;
  for (int n = 1; n <= script.messages; ++n) {
    messages.push_back({std::to_string(n) + ".CNM", messageBytes(n)});
  }
  auto folder = std::make_unique<ScriptedFolder>(std::move(messages));
  folder->cue = [script, latches](ScriptedCall call, std::size_t index, const std::string&) {
    int message = static_cast<int>(index) + 1;
    switch (call) {
      case ScriptedCall::listing:
        stallingCall(script, *latches, Stop::listing, static_cast<int>(index));
        break;
      case ScriptedCall::listed:
        break;
      case ScriptedCall::openingMessage:
        if (message == 1) {
          latches->bothAtFirstOpen = latches->processConfined && latches->watchConfined;
        }
        if (script.openingReachesElsewhere && message == script.at) {
          CallRecord::beforeReachingElsewhere();
        }
        stallingCall(script, *latches, Stop::openingMessage, message);
        break;
      case ScriptedCall::reading:
        stallingCall(script, *latches, Stop::reading, message);
        break;
      case ScriptedCall::closingMessage:
        stallingCall(script, *latches, Stop::closingMessage, message);
        break;
      case ScriptedCall::closingFolder:
        stallingCall(script, *latches, Stop::closingFolder, 0);
        break;
    }
    return true;
  };
  return folder;
}

// Keys that take `thinking` before each answer, as a user at a prompt does.
class SlowKeys : public KeySource {
 public:
  SlowKeys(ScriptedKeys& keys, std::chrono::milliseconds thinking)
      : keys_(keys), thinking_(thinking) {}
  int readKey() override {
    std::this_thread::sleep_for(thinking_);
    return keys_.readKey();
  }

 private:
  ScriptedKeys& keys_;
  std::chrono::milliseconds thinking_;
};

// One check run on a thread of its own, which a stuck call may hold for good;
// everything it uses lives as long as that thread.
struct CheckThread : std::enable_shared_from_this<CheckThread> {
  Script script;
  CheckOptions options;
  ReadAheadPlan plan;
  std::chrono::milliseconds thinking{0};
  bool onLocalDisk = false;
  bool confining = false;
  std::thread::id checkedOn;
  std::atomic<int> watchesStarted{0};
  std::shared_ptr<Latches> latches = std::make_shared<Latches>();
  StringSink screen;
  StringSink errorText;
  ScriptedKeys keys{screen, {}};
  ConsoleStream report{screen};
  ConsoleStream errors{errorText};

  std::mutex mutex;
  std::condition_variable ended;
  std::optional<RunResult> returned;  // runCheck's own result
  std::optional<RunResult> endedBy;   // the result the watching thread ended the process with

  void start() {
    std::shared_ptr<CheckThread> self = shared_from_this();
    std::thread([self] { self->check(); }).detach();
  }

  // One reader, which the check's thread waits for: the first reader starts
  // and reads ahead until it is stuck before the check goes on, so that the
  // stuck call is the reader's.
  void stuckOnTheReader() {
    plan.readers = plan.firstReaders = 1;
    plan.window = 8;
    plan.startAbove = 0;
    plan.cpus = [] { return std::size_t{8}; };
    plan.startThread = [this](std::function<void()> work) {
      bool started = startBackgroundThread(std::move(work));
      if (started) latches->reached.wait();
      return started;
    };
  }

  void check() {
    SlowKeys slowKeys(keys, thinking);
    RunContext context{report, &slowKeys, loginMoment,
                       [this](const std::string&) -> std::unique_ptr<MailFolder> {
                         std::unique_ptr<MailFolder> folder = stallingFolder(script, latches);
                         stallingCall(script, *latches, Stop::openingFolder, 0);
                         return folder;
                       }};
    context.readAhead = plan;
    context.deadline = DEADLINE;
    context.startWatch = [this](std::function<void()> work) {
      ++watchesStarted;
      return startWatchThread(std::move(work));
    };
    if (onLocalDisk) context.onLocalDisk = [](const std::string&) { return true; };
    if (confining) {
      context.confine = [this](const FolderDescriptors&, std::span<const int>) {
        latches->processConfined = true;
      };
      context.confineThread = [this] {
        latches->watchConfinedOn = std::this_thread::get_id();
        latches->watchConfined = true;
      };
    }
    checkedOn = std::this_thread::get_id();
    context.errors = &errors;
    context.endProcess = [this](RunResult result) { finish(endedBy, result); };
    RunResult result =
        runCheck(options, CheckArguments{"/home/ann/newmail", "ann", "mercury"}, context);
    finish(returned, result);
  }

  void finish(std::optional<RunResult>& slot, RunResult result) {
    std::lock_guard lock(mutex);
    slot = result;
    ended.notify_all();
  }

  // Waits until the check has ended one way or the other.
  bool waitForTheEnd() {
    std::unique_lock lock(mutex);
    return ended.wait_for(lock, GIVE_UP, [this] { return returned || endedBy; });
  }
};

std::shared_ptr<CheckThread> makeCheck(Script script) {
  auto run = std::make_shared<CheckThread>();
  run->script = script;
  run->options.continuous = true;
  return run;
}

// A small window, so that the listing stays close to the entries shown.
ReadAheadPlan readersOff() {
  return forcedReaders(0, 1);
}

ReadAheadPlan readersOn() {
  return forcedReaders(2, 4);
}

struct StuckCase {
  const char* name;
  Script script;
  int entriesShown;
  std::string doing;  // the end of the line on standard error
  // Whether the stuck call is a reader's, which the check's thread waits for
  // and gives up on itself, or the check's thread's own, which the watching
  // thread sees and ends the check and the process for.
  bool onAReader;
};

void PrintTo(const StuckCase& c, std::ostream* out) {
  *out << c.name;
}

const std::string LINE_START = "tarnic: /home/ann/newmail: no answer for 1 s while ";
const std::string LINE_END = "; the report ends here\n";

const StuckCase STUCK_CASES[] = {
    {"openingTheFolder", {3, Stop::openingFolder, 0}, 0, "opening the folder", false},
    {"listingFirst", {3, Stop::listing, 0}, 0, "listing the folder", false},
    {"listingAfterTwo", {3, Stop::listing, 2}, 1, "listing the folder", false},
    {"openingTheSecond", {3, Stop::openingMessage, 2}, 1, "opening 2.CNM", false},
    {"readingTheThird", {3, Stop::reading, 3}, 2, "reading 3.CNM", false},
    {"closingTheFirst", {3, Stop::closingMessage, 1}, 0, "closing 1.CNM", false},
    {"closingTheFolder", {3, Stop::closingFolder, 0}, 3, "closing the folder", false},
    // A reader's call is named by its message only.
    {"aReaderOpening", {6, Stop::openingMessage, 1}, 0, "reading 1.CNM", true},
    {"aReaderReading", {6, Stop::reading, 4}, 3, "reading 4.CNM", true},
    {"aReaderClosing", {6, Stop::closingMessage, 5}, 4, "reading 5.CNM", true},
};

class StuckFolder : public testing::TestWithParam<StuckCase> {};

// The entries before the stuck call, the line, the summary with their count
// and its wait; the check's result says the report is incomplete. A thread
// whose call returns after the check was ended without it writes nothing more.
TEST_P(StuckFolder, EndsTheCheckWithTheEntriesShownTheLineAndTheSummary) {
  const StuckCase& c = GetParam();
  std::shared_ptr<CheckThread> run = makeCheck(c.script);
  run->plan = readersOff();
  if (c.onAReader) run->stuckOnTheReader();
  run->start();
  ASSERT_TRUE(run->waitForTheEnd()) << "the check never ended";
  std::string expected = FIXED_OPENING;
  for (int n = 1; n <= c.entriesShown; ++n) expected += entry(n);
  expected += "  " + std::to_string(c.entriesShown) + SUMMARY_PROMPT;
  {
    std::lock_guard lock(run->mutex);
    EXPECT_EQ(run->screen.written, expected + "\n\n");
    EXPECT_EQ(run->errorText.written, LINE_START + c.doing + LINE_END);
    ASSERT_EQ(run->keys.shownAtWait.size(), 1u);
    EXPECT_EQ(run->keys.shownAtWait[0], expected);
    if (c.onAReader) {
      EXPECT_EQ(run->returned, RunResult::incomplete);
      EXPECT_FALSE(run->endedBy);
    } else {
      EXPECT_EQ(run->endedBy, RunResult::incomplete);
      EXPECT_FALSE(run->returned);
    }
  }
  // The stuck call returns after all: its thread must go no further.
  std::string shown = run->screen.written;
  run->latches->release.open();
  std::this_thread::sleep_for(200ms);
  std::lock_guard lock(run->mutex);
  EXPECT_EQ(run->screen.written, shown);
  if (!c.onAReader) {
    EXPECT_FALSE(run->returned);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StuckFolder, testing::ValuesIn(STUCK_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

// With -h a folder that is stuck before it shows mail leaves the screen as
// it was: no opening lines, no summary and no wait, only the line.
TEST(StuckFolderHidden, BeforeAnyMailShowsOnlyTheLine) {
  std::shared_ptr<CheckThread> run = makeCheck({3, Stop::listing, 0});
  run->options.hideWhenEmpty = true;
  run->plan = readersOff();
  run->start();
  ASSERT_TRUE(run->waitForTheEnd());
  std::lock_guard lock(run->mutex);
  EXPECT_EQ(run->screen.written, "");
  EXPECT_EQ(run->errorText.written, LINE_START + "listing the folder" + LINE_END);
  EXPECT_TRUE(run->keys.shownAtWait.empty());
  EXPECT_EQ(run->endedBy, RunResult::incomplete);
}

struct SlowCase {
  const char* name;
  Script script;
  ReadAheadPlan plan;
  std::chrono::milliseconds thinking;
  bool paged;
};

void PrintTo(const SlowCase& c, std::ostream* out) {
  *out << c.name;
}

// Calls of a quarter of the deadline add up to more than one deadline; a
// user who thinks at a prompt for longer than the deadline is no stuck call.
const SlowCase SLOW_CASES[] = {
    {"slowCallsOnTheCheckThread", {2, Stop::nowhere, 0, 250ms}, readersOff(), 0ms, false},
    {"slowCallsOnReaders", {3, Stop::nowhere, 0, 250ms}, readersOn(), 0ms, false},
    {"aLongThoughtAtThePagePrompt", {6, Stop::nowhere}, readersOff(), 1200ms, true},
    {"aLongThoughtWithReaders", {6, Stop::nowhere}, readersOn(), 1200ms, true},
};

class SlowButAnswering : public testing::TestWithParam<SlowCase> {};

TEST_P(SlowButAnswering, IsReadToItsEnd) {
  const SlowCase& c = GetParam();
  std::shared_ptr<CheckThread> run = makeCheck(c.script);
  run->plan = c.plan;
  run->thinking = c.thinking;
  run->options.continuous = !c.paged;
  run->start();
  ASSERT_TRUE(run->waitForTheEnd());
  std::lock_guard lock(run->mutex);
  EXPECT_EQ(run->returned, RunResult::complete);
  EXPECT_FALSE(run->endedBy);
  EXPECT_EQ(run->errorText.written, "");
  std::string n = std::to_string(c.script.messages);
  EXPECT_NE(run->screen.written.find(entry(c.script.messages) + "  " + n + SUMMARY_PROMPT),
            std::string::npos)
      << run->screen.written;
  EXPECT_EQ(run->keys.shownAtWait.size(), c.paged ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, SlowButAnswering, testing::ValuesIn(SLOW_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

struct DiskCase {
  const char* name;
  bool onLocalDisk;
  Script script;
  int watches;        // watching threads started
  bool ended;         // by the watching thread, without the rest of the report
  std::string doing;  // the end of the line on standard error, if any
};

void PrintTo(const DiskCase& c, std::ostream* out) {
  *out << c.name;
}

// A folder on a disk answers or fails: no thread watches it until a call may
// reach beyond it (a link's target), and from then on one does. Any other
// folder is watched from its first call.
const DiskCase DISK_CASES[] = {
    {"aDiskFolderIsNotWatched", true, {3}, 0, false, ""},
    {"anotherFolderIsWatchedFromTheStart", false, {3}, 1, false, ""},
    {"aLinkBeyondTheDiskIsWatched",
     true,
     {3, Stop::openingMessage, 2, 0ms, true},
     1,
     true,
     "opening 2.CNM"},
    // The watch starts while the link is opened; the message it opened is
    // watched from then on, through its reading and its closing.
    {"aLinkedMessageIsWatchedWhileItIsRead",
     true,
     {3, Stop::reading, 2, 0ms, false, true},
     1,
     true,
     "reading 2.CNM"},
    {"aLinkedMessageIsWatchedWhileItIsClosed",
     true,
     {3, Stop::closingMessage, 2, 0ms, false, true},
     1,
     true,
     "closing 2.CNM"},
};

class OnALocalDisk : public testing::TestWithParam<DiskCase> {};

TEST_P(OnALocalDisk, TheWatchStartsBeforeACallThatMayGoSilent) {
  const DiskCase& c = GetParam();
  std::shared_ptr<CheckThread> run = makeCheck(c.script);
  run->plan = readersOff();
  run->onLocalDisk = c.onLocalDisk;
  run->start();
  ASSERT_TRUE(run->waitForTheEnd());
  std::lock_guard lock(run->mutex);
  EXPECT_EQ(run->watchesStarted, c.watches);
  if (c.ended) {
    EXPECT_EQ(run->endedBy, RunResult::incomplete);
    EXPECT_EQ(run->errorText.written, LINE_START + c.doing + LINE_END);
  } else {
    EXPECT_EQ(run->returned, RunResult::complete);
    EXPECT_EQ(run->errorText.written, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, OnALocalDisk, testing::ValuesIn(DISK_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

// The watching thread exists before the process confines itself at its first
// message: it takes the same confinement on its own thread, and the check
// opens no message before it has. A folder not watched yet has no such thread.
TEST(ConfinedCheck, TheWatchingThreadIsConfinedBeforeTheFirstMessageIsOpened) {
  for (bool onLocalDisk : {false, true}) {
    std::shared_ptr<CheckThread> run = makeCheck({3});
    run->plan = readersOff();
    run->confining = true;
    run->onLocalDisk = onLocalDisk;
    run->start();
    ASSERT_TRUE(run->waitForTheEnd());
    std::lock_guard lock(run->mutex);
    EXPECT_EQ(run->returned, RunResult::complete);
    EXPECT_TRUE(run->latches->processConfined);
    EXPECT_EQ(run->latches->watchConfined, !onLocalDisk);
    if (!onLocalDisk) {
      EXPECT_TRUE(run->latches->bothAtFirstOpen);
      EXPECT_NE(run->latches->watchConfinedOn, run->checkedOn);
    }
  }
}

}  // namespace
