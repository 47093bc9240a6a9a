// The count against scripted folders: what it writes, that it opens no
// message, and how it ends when a call on the folder does not return.
#include "app/count_run.h"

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

#include "tests/test_doubles.h"

namespace {

using namespace std::chrono_literals;

// Long enough that no call which returns at once is taken for stuck on a
// loaded machine.
constexpr auto DEADLINE = 1000ms;
// Gives up a wait the test should never need; no result depends on it.
constexpr auto GIVE_UP = 60s;

enum class Stop { nowhere, listing, closingFolder };

// Shared by the folder and the test: the stuck call waits for `release`.
struct Shared {
  std::mutex mutex;
  std::condition_variable changed;
  Latch release;
  std::atomic<int> opened{0};
};

// Lists `names` (as a folder's own rules already chose them); stops answering
// at the listing after `stopAt` names, or at its close.
std::unique_ptr<MailFolder> stoppingFolder(const std::vector<std::string>& names, Stop stop,
                                           std::size_t stopAt, std::shared_ptr<Shared> shared) {
  std::vector<ScriptedFolder::Message> messages;
  for (const std::string& name : names) messages.push_back({name, "Subject:       s\nX-\n"});
  auto folder = std::make_unique<ScriptedFolder>(std::move(messages));
  folder->cue = [stop, stopAt, shared](ScriptedCall call, std::size_t index, const std::string&) {
    if ((call == ScriptedCall::listing && stop == Stop::listing && index == stopAt) ||
        (call == ScriptedCall::closingFolder && stop == Stop::closingFolder)) {
      shared->release.wait();
    }
    if (call == ScriptedCall::openingMessage) ++shared->opened;
    return true;
  };
  return folder;
}

// One count on a thread of its own, which a stuck call may hold for good;
// everything it uses lives as long as that thread.
struct CountThread : std::enable_shared_from_this<CountThread> {
  std::vector<std::string> names;
  bool folderExists = true;
  Stop stop = Stop::nowhere;
  std::size_t stopAt = 0;
  bool onLocalDisk = false;
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  StringSink outText;
  StringSink errorText;
  ConsoleStream out{outText};
  ConsoleStream errors{errorText};
  int watchesStarted = 0;
  std::optional<RunResult> returned;  // runCount's own result
  std::optional<RunResult> endedBy;   // what the watching thread ended the process with

  void start() {
    std::shared_ptr<CountThread> self = shared_from_this();
    std::thread([self] { self->count(); }).detach();
  }

  void count() {
    RunContext context{out, nullptr, nullptr,
                       [this](const std::string&) -> std::unique_ptr<MailFolder> {
                         if (!folderExists) return nullptr;
                         return stoppingFolder(names, stop, stopAt, shared);
                       }};
    context.deadline = DEADLINE;
    context.startWatch = [this](std::function<void()> work) {
      {
        std::lock_guard lock(shared->mutex);
        ++watchesStarted;
      }
      return startWatchThread(std::move(work));
    };
    if (onLocalDisk) context.onLocalDisk = [](const std::string&) { return true; };
    context.errors = &errors;
    context.endProcess = [this](RunResult result) { finish(endedBy, result); };
    RunResult result = runCount(CheckArguments{"/home/ann/newmail", "ann", "mercury"}, context);
    finish(returned, result);
  }

  void finish(std::optional<RunResult>& slot, RunResult result) {
    std::lock_guard lock(shared->mutex);
    slot = result;
    shared->changed.notify_all();
  }

  bool waitForTheEnd() {
    std::unique_lock lock(shared->mutex);
    return shared->changed.wait_for(lock, GIVE_UP, [this] { return returned || endedBy; });
  }
};

std::shared_ptr<CountThread> makeCount(std::vector<std::string> names) {
  auto run = std::make_shared<CountThread>();
  run->names = std::move(names);
  return run;
}

struct CountCase {
  const char* name;
  std::vector<std::string> names;
  bool folderExists;
  bool onLocalDisk;
  std::string written;
};

void PrintTo(const CountCase& c, std::ostream* out) {
  *out << c.name;
}

const CountCase COUNT_CASES[] = {
    {"threeMessages", {"a.CNM", "b.CNM", "c.CNM"}, true, false, "3\n"},
    {"onALocalDisk", {"a.CNM", "b.CNM"}, true, true, "2\n"},
    {"emptyFolder", {}, true, false, "0\n"},
    {"noFolder", {}, false, false, "0\n"},
};

class Count : public testing::TestWithParam<CountCase> {};

// The number and a newline, nothing else, and no message opened; a folder on
// this machine's disks costs no watching thread.
TEST_P(Count, WritesTheNumberAloneAndOpensNoMessage) {
  const CountCase& c = GetParam();
  std::shared_ptr<CountThread> run = makeCount(c.names);
  run->folderExists = c.folderExists;
  run->onLocalDisk = c.onLocalDisk;
  run->start();
  ASSERT_TRUE(run->waitForTheEnd());
  std::lock_guard lock(run->shared->mutex);
  EXPECT_EQ(run->returned, RunResult::complete);
  EXPECT_FALSE(run->endedBy);
  EXPECT_EQ(run->outText.written, c.written);
  EXPECT_EQ(run->errorText.written, "");
  EXPECT_EQ(run->shared->opened.load(), 0);
  EXPECT_EQ(run->watchesStarted, c.onLocalDisk ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Table, Count, testing::ValuesIn(COUNT_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

struct StuckCase {
  const char* name;
  Stop stop;
  std::size_t stopAt;
  std::string doing;
};

void PrintTo(const StuckCase& c, std::ostream* out) {
  *out << c.name;
}

const StuckCase STUCK_CASES[] = {
    {"listingFirst", Stop::listing, 0, "listing the folder"},
    {"listingAfterTwo", Stop::listing, 2, "listing the folder"},
    // Every name is counted, but the count is not written before the close.
    {"closingTheFolder", Stop::closingFolder, 0, "closing the folder"},
};

class CountStuck : public testing::TestWithParam<StuckCase> {};

// The line on the error stream and nothing on the count's; the watching
// thread ends the process. A call that returns after all writes nothing.
TEST_P(CountStuck, WritesTheLineAndNoCount) {
  const StuckCase& c = GetParam();
  std::shared_ptr<CountThread> run = makeCount({"a.CNM", "b.CNM", "c.CNM"});
  run->stop = c.stop;
  run->stopAt = c.stopAt;
  run->start();
  ASSERT_TRUE(run->waitForTheEnd());
  {
    std::lock_guard lock(run->shared->mutex);
    EXPECT_EQ(run->endedBy, RunResult::incomplete);
    EXPECT_FALSE(run->returned);
    EXPECT_EQ(run->outText.written, "");
    EXPECT_EQ(run->errorText.written, "tarnic: /home/ann/newmail: no answer for 1 s while " +
                                          c.doing + "; the report ends here\n");
  }
  run->shared->release.open();
  std::this_thread::sleep_for(200ms);
  std::lock_guard lock(run->shared->mutex);
  EXPECT_EQ(run->outText.written, "");
  EXPECT_FALSE(run->returned);
}

INSTANTIATE_TEST_SUITE_P(Table, CountStuck, testing::ValuesIn(STUCK_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

// A helper's listing: the count is written only when the whole folder was
// listed; otherwise the line says why and nothing reaches standard output.
TEST(CountRun, AHelpersListingIsCountedOnlyWhenWhole) {
  struct Case {
    ReadingEnd end;
    RunResult result;
    std::string out;
    std::string error;
  };
  const std::string path = "/home/ann/newmail";
  const Case cases[] = {
      {ReadingEnd::complete, RunResult::complete, "7\n", ""},
      {ReadingEnd::noAnswer, RunResult::incomplete, "",
       "tarnic: " + path + ": no answer for 1 s while listing the folder; the report ends here\n"},
      {ReadingEnd::helperLost, RunResult::incomplete, "",
       "tarnic: " + path +
           ": the process reading the folder ended before it had finished; the report ends "
           "here\n"},
      {ReadingEnd::folderHeld, RunResult::incomplete, "",
       "tarnic: " + path +
           ": an earlier check still waits for an answer from this folder's file system; the "
           "report ends here\n"},
  };
  for (const Case& c : cases) {
    StringSink out;
    StringSink errorText;
    ConsoleStream stream(out);
    ConsoleStream errors(errorText);
    bool opened = false;
    RunContext context{stream, nullptr, nullptr, [&](const std::string&) {
                         opened = true;
                         return std::unique_ptr<MailFolder>();
                       }};
    context.deadline = DEADLINE;
    context.errors = &errors;
    context.startWatch = [&](std::function<void()>) { return opened = true; };
    context.startHelper = [&](const HelperReading&) {
      return HelperMessages{
          std::make_unique<ScriptedSource>(7, c.end, StuckCall{FolderCall::listing, ""}), -1};
    };
    EXPECT_EQ(runCount(CheckArguments{path, "", ""}, context), c.result);
    stream.flush();
    EXPECT_EQ(out.written, c.out);
    EXPECT_EQ(errorText.written, c.error);
    EXPECT_FALSE(opened) << "the count touched the folder itself";
  }
}

}  // namespace
