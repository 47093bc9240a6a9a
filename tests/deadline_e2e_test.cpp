// The program over a folder on a FUSE file system (tests/stallfs_linux.cpp)
// that stops answering at a chosen request, under a pseudo-terminal, with the
// deadline shortened for the test: the report ends there with the line, the
// summary comes, and after its key the process is gone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/kernel_features.h"
#include "tests/pty_session.h"
#include "tests/report_text.h"
#include "tests/temp_folder.h"

namespace {

// Any length serves, as the call that stops never returns; it is long enough
// that no call which does return takes it on a loaded machine.
const int DEADLINE_MS = 2000;

bool mounted(const std::filesystem::path& mountPoint) {
  struct stat inside {};
  struct stat outside {};
  return stat(mountPoint.c_str(), &inside) == 0 &&
         stat(mountPoint.parent_path().c_str(), &outside) == 0 && inside.st_dev != outside.st_dev;
}

std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// SOURCE/new seen through stallfs at MOUNT/new; unmounted however the test ends.
class StallingMount {
 public:
  // Empty `why` when mounted; otherwise why not.
  StallingMount(const TempFolder& source, const std::string& mode, const std::string& operation,
                const std::string& path, std::string& why) {
    if (std::string(TARNIC_STALLFS).empty()) {
      why = "the FUSE test file system was not built (Debian: libfuse3-dev)";
      return;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
      why = "/dev/fuse is missing or not open to this user";
      return;
    }
    mountPoint_ = work_.path() / "mount";
    std::filesystem::create_directory(mountPoint_);
    std::filesystem::path errors = work_.path() / "errors";
    server_ = fork();
    if (server_ == 0) {
      int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) dup2(fd, STDERR_FILENO);
      execl(TARNIC_STALLFS, TARNIC_STALLFS, source.str().c_str(), mountPoint_.c_str(), mode.c_str(),
            operation.c_str(), path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int tries = 0; tries < 500 && !mounted(mountPoint_); ++tries) {
      int status = 0;
      if (waitpid(server_, &status, WNOHANG) == server_) {
        server_ = -1;
        why = "stallfs could not mount here: " + readAll(errors);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!mounted(mountPoint_)) why = "stallfs did not mount within 10 s: " + readAll(errors);
  }
  StallingMount(const StallingMount&) = delete;
  StallingMount& operator=(const StallingMount&) = delete;
  ~StallingMount() {
    stopServer();
    if (!mountPoint_.empty()) {
      std::string command = "fusermount3 -u -z '" + mountPoint_.string() + "' 2>/dev/null" +
                            " || umount -l '" + mountPoint_.string() + "' 2>/dev/null";
      int unmounted = std::system(command.c_str());
      (void)unmounted;
    }
  }

  std::string folder() const { return (mountPoint_ / "new").string(); }
  std::string at(const std::string& name) const { return (mountPoint_ / name).string(); }

  // Ends the server: every request it left unanswered then fails.
  void stopServer() {
    if (server_ <= 0) return;
    // A server that holds a request does not end by SIGTERM.
    kill(server_, SIGKILL);
    waitpid(server_, nullptr, 0);
    server_ = -1;
  }

 private:
  TempFolder work_;
  std::filesystem::path mountPoint_;
  pid_t server_ = -1;
};

// Three messages, 0001.CNM to 0003.CNM, whose subjects are their numbers.
void fillNew(const TempFolder& source) {
  std::filesystem::create_directory(source.path() / "new");
  for (int n = 1; n <= 3; ++n) {
    std::string s = std::to_string(n);
    source.message("new/000" + s + ".CNM", "day " + s, "subject " + s, "from " + s);
  }
}

// The program on `folder`, with the deadline shortened for the test.
// The key at the summary's prompt ends a report that a silent call cut
// short, with status 1.
void keyEndsWithStatusOne(PtySession& session) {
  ASSERT_TRUE(session.waitForKeyWaitModes(true));
  session.send(" ");
  int status = -1;
  ASSERT_TRUE(session.waitExit(status)) << "the process is still there after the key";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

Launch withShortDeadline(const std::string& folder) {
  Launch launch = launchOf({folder, "ann", "mercury"});
  launch.environment = {"TARNIC_TEST_DEADLINE_MS=" + std::to_string(DEADLINE_MS)};
  return launch;
}

struct StallCase {
  const char* name;
  std::string operation;  // the request after which stallfs stops
  std::string path;
  int entriesShown;
  std::string doing;  // the end of the line on standard error
};

void PrintTo(const StallCase& c, std::ostream* out) {
  *out << c.name;
}

const StallCase STALL_CASES[] = {
    // The lookup of the folder answered, its opening stays queued.
    {"openingTheFolder", "getattr", "/new", 0, "opening the folder"},
    // The first part of the listing answered, the rest stays queued.
    {"listing", "readdir", "/new", 0, "listing the folder"},
    {"openingTheSecond", "getattr", "/new/0002.CNM", 1, "opening 0002.CNM"},
    {"readingTheThird", "open", "/new/0003.CNM", 2, "reading 0003.CNM"},
};

class FolderStopsAnswering : public testing::TestWithParam<StallCase> {};

TEST_P(FolderStopsAnswering, TheReportEndsThereAndTheProcessIsGoneAfterTheKey) {
  const StallCase& c = GetParam();
  TempFolder source;
  fillNew(source);
  std::string why;
  // Declared first so that it goes last: a process stuck in the file system
  // ends only once the server is gone.
  std::optional<PtySession> session;
  StallingMount mount(source, "after", c.operation, c.path, why);
  if (!why.empty()) GTEST_SKIP() << why;
  session.emplace(withShortDeadline(mount.folder()));
  ASSERT_TRUE(session->waitFor(SUMMARY_PROMPT, DEADLINE_MS + 10000)) << session->screen();
  std::string screen = session->screen();
  EXPECT_EQ(screen.find("Retreiving NewMail information for ann on mercury\n"), 0u) << screen;
  for (int n = 1; n <= 3; ++n) {
    bool shown =
        screen.find("\tSubject:\tsubject " + std::to_string(n) + "\n") != std::string::npos;
    EXPECT_EQ(shown, n <= c.entriesShown) << n << ":\n" << screen;
  }
  std::string line = "tarnic: " + mount.folder() + ": no answer for 2 s while " + c.doing +
                     "; the report ends here\n  " + std::to_string(c.entriesShown) + SUMMARY_PROMPT;
  EXPECT_TRUE(screen.ends_with(line)) << screen;
  ASSERT_NO_FATAL_FAILURE(keyEndsWithStatusOne(*session));
  EXPECT_FALSE(session->inKeyWaitModes()) << "the terminal's modes were not restored";
}

INSTANTIATE_TEST_SUITE_P(Table, FolderStopsAnswering, testing::ValuesIn(STALL_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

// At the summary's prompt the check's own thread is still stuck in the
// kernel: Ctrl-C ends the program at once all the same, the terminal restored.
TEST(FolderStopsAnswering, CtrlCAtTheSummaryEndsTheProgram) {
  TempFolder source;
  fillNew(source);
  std::string why;
  // Declared first so that it goes last: a process stuck in the file system
  // ends only once the server is gone.
  std::optional<PtySession> session;
  StallingMount mount(source, "after", "open", "/new/0002.CNM", why);
  if (!why.empty()) GTEST_SKIP() << why;
  session.emplace(withShortDeadline(mount.folder()));
  ASSERT_TRUE(session->waitFor(SUMMARY_PROMPT, DEADLINE_MS + 10000)) << session->screen();
  ASSERT_TRUE(session->waitForKeyWaitModes(true));
  session->send("\x03");
  int status = -1;
  ASSERT_TRUE(session->waitExit(status)) << "Ctrl-C did not end the program";
  EXPECT_TRUE(WIFSIGNALED(status));
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(WTERMSIG(status), SIGINT);
  }
  EXPECT_FALSE(session->inKeyWaitModes()) << "the terminal's modes were not restored";
}

// A folder on this machine's disk is watched only once a call may leave it:
// here a message is a link to a file on the file system that stops answering.
TEST(FolderStopsAnswering, ALinkToASilentFileSystemEndsTheReportThereToo) {
  TempFolder source;
  fillNew(source);
  std::string why;
  // Declared first so that it goes last: a process stuck in the file system
  // ends only once the server is gone.
  std::optional<PtySession> session;
  StallingMount mount(source, "after", "open", "/new/0002.CNM", why);
  if (!why.empty()) GTEST_SKIP() << why;
  TempFolder folder;
  std::filesystem::create_symlink(mount.folder() + "/0002.CNM", folder.path() / "0002.CNM");
  session.emplace(withShortDeadline(folder.str()));
  ASSERT_TRUE(session->waitFor(SUMMARY_PROMPT, DEADLINE_MS + 10000)) << session->screen();
  EXPECT_TRUE(session->screen().ends_with("tarnic: " + folder.str() +
                                          ": no answer for 2 s while reading 0002.CNM; the "
                                          "report ends here\n  0" +
                                          SUMMARY_PROMPT))
      << session->screen();
  ASSERT_NO_FATAL_FAILURE(keyEndsWithStatusOne(*session));
}

// The "Name:\tvalue" field `name` of every thread's status.
std::vector<std::string> threadsField(pid_t pid, const std::string& name) {
  std::vector<std::string> values;
  std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with(name + ":"))
        values.push_back(line.substr(line.find_first_not_of(" \t", name.size() + 1)));
    }
  }
  return values;
}

// The processes whose parent is `pid`.
std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = readAll(entry.path() / "stat");
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    if (fields >> state >> parent && parent == pid) children.push_back(std::stoi(name));
  }
  return children;
}

// Where each descriptor of `pid` leads.
std::vector<std::string> descriptorsOf(pid_t pid) {
  std::vector<std::string> targets;
  std::error_code error;
  std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
    targets.push_back(std::filesystem::read_symlink(fd.path(), error).string());
  }
  return targets;
}

// Every thread of each of `processes` is confined; then the key at the
// summary ends the session with status 0.
void expectConfinedAndEnd(PtySession& session, const std::vector<pid_t>& processes) {
  for (pid_t pid : processes) {
    std::vector<std::string> privileges = threadsField(pid, "NoNewPrivs");
    EXPECT_FALSE(privileges.empty());
    for (const std::string& value : privileges) EXPECT_EQ(value, "1") << pid;
    if (TARNIC_SECCOMP_FILTER && kernelHasSeccompFilters()) {
      for (const std::string& value : threadsField(pid, "Seccomp")) EXPECT_EQ(value, "2") << pid;
    }
  }
  session.send(" ");
  int status = -1;
  ASSERT_TRUE(session.waitExit(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The soft and the hard limit of the process's address space, as the kernel
// shows them ("unlimited" or bytes).
std::pair<std::string, std::string> addressLimits(pid_t pid) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  std::string line;
  while (std::getline(limits, line)) {
    if (!line.starts_with("Max address space")) continue;
    std::istringstream fields(line.substr(std::string("Max address space").size()));
    std::string soft;
    std::string hard;
    fields >> soft >> hard;
    return {soft, hard};
  }
  return {};
}

// Seen from outside while the summary waits: the process that shows the
// report and the helper that reads the folder are both confined, on every
// thread, and the helper's address space is bounded, soft and hard.
TEST(FolderStopsAnswering, BothProcessesAreConfined) {
  if (!TARNIC_CONFINED) GTEST_SKIP() << "this build does not confine the program";
  TempFolder source;
  fillNew(source);
  std::string why;
  std::optional<PtySession> session;
  StallingMount mount(source, "after", "read", "/never", why);
  if (!why.empty()) GTEST_SKIP() << why;
  session.emplace(launchOf({mount.folder(), "ann", "mercury"}));
  ASSERT_TRUE(session->waitFor(SUMMARY_PROMPT, 10000)) << session->screen();
  std::vector<pid_t> processes = childrenOf(session->pid());
  ASSERT_EQ(processes.size(), 1u) << "no helper reads the folder";
  if (TARNIC_ADDRESS_LIMIT) {
    auto [soft, hard] = addressLimits(processes.front());
    EXPECT_NE(soft, "unlimited");
    EXPECT_FALSE(soft.empty());
    EXPECT_EQ(soft, hard);
  }
  processes.push_back(session->pid());
  expectConfinedAndEnd(*session, processes);
}

// An mbox of three messages whose subjects are their numbers, the third's
// body long enough to take several reads: 600 kB of lines.
void fillMbox(const TempFolder& source) {
  std::string text;
  for (int n = 1; n <= 3; ++n) {
    std::string s = std::to_string(n);
    text += "From ann@mercury Mon Jan  4 10:00:0" + s + " 2027\nSubject: subject " + s +
            "\nFrom: from " + s + "\n\nbody\n\n";
  }
  for (int line = 0; line < 10000; ++line) text += std::string(59, 'b') + "\n";
  source.write("mbox", text);
}

// An mbox whose file system holds a read in the third message's body: the
// entries read before it, the line naming the message, the summary, and
// the program gone after the key, though the helper stays in the read.
TEST(MboxStopsAnswering, HeldMidFileTheReportEndsThereAndTheProcessIsGone) {
  TempFolder source;
  fillMbox(source);
  std::string why;
  std::optional<PtySession> session;
  StallingMount mount(source, "hold", "read@300000", "/mbox", why);
  if (!why.empty()) GTEST_SKIP() << why;
  session.emplace(withShortDeadline(mount.at("mbox")));
  ASSERT_TRUE(session->waitFor(SUMMARY_PROMPT, DEADLINE_MS + 10000)) << session->screen();
  std::vector<pid_t> helpers = childrenOf(session->pid());
  ASSERT_EQ(helpers.size(), 1u) << "no helper reads the mbox";
  std::vector<std::string> held = descriptorsOf(helpers.front());
  EXPECT_NE(std::find(held.begin(), held.end(), mount.at("mbox")), held.end());
  held = descriptorsOf(session->pid());
  EXPECT_EQ(std::find(held.begin(), held.end(), mount.at("mbox")), held.end());
  std::string screen = session->screen();
  for (int n = 1; n <= 3; ++n) {
    EXPECT_NE(screen.find("\tSubject:\tsubject " + std::to_string(n) + "\n"), std::string::npos)
        << n << ":\n"
        << screen;
  }
  EXPECT_TRUE(screen.ends_with("tarnic: " + mount.at("mbox") +
                               ": no answer for 2 s while reading message 3; the report ends "
                               "here\n  3" +
                               SUMMARY_PROMPT))
      << screen;
  ASSERT_NO_FATAL_FAILURE(keyEndsWithStatusOne(*session));
  EXPECT_FALSE(session->inKeyWaitModes()) << "the terminal's modes were not restored";
}

// An mbox off this machine's disks: both processes are confined on every
// thread.
TEST(MboxStopsAnswering, BothProcessesAreConfined) {
  if (!TARNIC_CONFINED) GTEST_SKIP() << "this build does not confine the program";
  TempFolder source;
  fillMbox(source);
  std::string why;
  std::optional<PtySession> session;
  StallingMount mount(source, "after", "read", "/never", why);
  if (!why.empty()) GTEST_SKIP() << why;
  session.emplace(launchOf({"-c", mount.at("mbox"), "ann", "mercury"}));
  ASSERT_TRUE(session->waitFor(SUMMARY_PROMPT, 10000)) << session->screen();
  EXPECT_NE(session->screen().find("  3" + SUMMARY_PROMPT), std::string::npos);
  std::vector<pid_t> processes = childrenOf(session->pid());
  ASSERT_EQ(processes.size(), 1u) << "no helper reads the mbox";
  if (TARNIC_ADDRESS_LIMIT) {
    EXPECT_NE(addressLimits(processes.front()).first, "unlimited");
  }
  processes.push_back(session->pid());
  expectConfinedAndEnd(*session, processes);
}

// Counted by the helper, an mbox's number comes in its end record alone.
TEST(MboxStopsAnswering, AHelpersCountIsTheNumberAlone) {
  TempFolder source;
  fillMbox(source);
  std::string why;
  StallingMount mount(source, "after", "read", "/never", why);
  if (!why.empty()) GTEST_SKIP() << why;
  Detached run = runDetached({"--count", mount.at("mbox")});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.errors;
  EXPECT_EQ(run.output, "3\n");
  EXPECT_EQ(run.errors, "");
}

struct HoldCase {
  const char* name;
  std::string operation;  // the request stallfs takes and never answers
  std::string path;
  int entriesShown;
  std::string doing;
};

void PrintTo(const HoldCase& c, std::ostream* out) {
  *out << c.name;
}

const HoldCase HOLD_CASES[] = {
    {"lookingUpTheFolder", "getattr", "/new", 0, "opening the folder"},
    {"openingTheFolder", "opendir", "/new", 0, "opening the folder"},
    {"listing", "readdir", "/new", 0, "listing the folder"},
    {"openingTheFirst", "open", "/new/0001.CNM", 0, "opening 0001.CNM"},
    {"readingTheFirst", "read", "/new/0001.CNM", 0, "reading 0001.CNM"},
    {"openingTheThird", "open", "/new/0003.CNM", 2, "reading 0003.CNM"},
    {"readingTheThird", "read", "/new/0003.CNM", 2, "reading 0003.CNM"},
    {"openingTheFortieth", "open", "/new/0040.CNM", 39, "reading 0040.CNM"},
    {"readingTheFortieth", "read", "/new/0040.CNM", 39, "reading 0040.CNM"},
};

// Forty messages, 0001.CNM to 0040.CNM, whose subjects are their numbers.
void fillForty(const TempFolder& source) {
  std::filesystem::create_directory(source.path() / "new");
  for (int n = 1; n <= 40; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.CNM", n);
    std::string s = std::to_string(n);
    source.message(std::string("new/") + name, "day " + s, "subject " + s, "from " + s);
  }
}

// Until the summary's prompt shows, or the page prompt after `pages` others.
bool waitForPrompt(PtySession& session, std::size_t pages, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    session.drain(20);
    const std::string& screen = session.screen();
    if (screen.ends_with(SUMMARY_PROMPT)) return true;
    if (screen.ends_with(PAGE_PROMPT) && count(screen, PAGE_PROMPT) == pages + 1) return true;
  }
  return false;
}

class FolderHoldsARequest : public testing::TestWithParam<HoldCase> {};

// A server that has taken a request and never answers it: no signal ends the
// call that waits for it. The report ends all the same, and after the key the
// process the shell waits for is gone at once, while the helper that made the
// call stays behind holding nothing of the terminal. A second run on the same
// folder does not wait for it again.
TEST_P(FolderHoldsARequest, TheProcessIsGoneAtTheKeyAndASecondRunEndsAtOnce) {
  const HoldCase& c = GetParam();
  for (bool continuous : {true, false}) {
    SCOPED_TRACE(continuous ? "-c" : "paged");
    TempFolder source;
    fillForty(source);
    std::string why;
    std::optional<PtySession> again;
    std::optional<PtySession> session;
    StallingMount mount(source, "hold", c.operation, c.path, why);
    if (!why.empty()) GTEST_SKIP() << why;
    Launch launch = withShortDeadline(mount.folder());
    if (continuous) launch.arguments.insert(launch.arguments.begin(), "-c");
    session.emplace(launch);
    std::vector<pid_t> helpers;
    for (std::size_t pages = 0;; ++pages) {
      ASSERT_TRUE(waitForPrompt(*session, pages, DEADLINE_MS + 10000)) << session->screen();
      if (helpers.empty()) helpers = childrenOf(session->pid());
      if (session->screen().ends_with(SUMMARY_PROMPT)) break;
      ASSERT_TRUE(session->screen().ends_with(PAGE_PROMPT)) << session->screen();
      ASSERT_TRUE(session->waitForKeyWaitModes(true));
      session->send(" ");
    }
    std::string screen = session->screen();
    // A server that holds one request answers none after it: readers ahead
    // of the report may have been the first to meet it, on an earlier message.
    int shown = static_cast<int>(count(screen, "\tSubject:\t"));
    std::string doing = c.doing;
    if (c.path != "/new") {
      EXPECT_LE(shown, c.entriesShown);
      char name[16];
      std::snprintf(name, sizeof name, "%04d.CNM", shown + 1);
      std::smatch call;
      std::regex_search(screen, call, std::regex("while (listing the folder|opening|reading)"));
      doing = call.size() > 1 && call[1] != "listing the folder"
                  ? call[1].str() + " " + name
                  : std::string("listing the folder");
    } else {
      EXPECT_EQ(shown, c.entriesShown);
    }
    std::string line = "tarnic: " + mount.folder() + ": no answer for 2 s while " + doing +
                       "; the report ends here\n  " + std::to_string(shown) + SUMMARY_PROMPT;
    EXPECT_TRUE(screen.ends_with(line)) << screen;
    ASSERT_EQ(helpers.size(), 1u) << "no helper read the folder";
    ASSERT_TRUE(session->waitForKeyWaitModes(true));
    session->send(" ");
    int status = -1;
    ASSERT_TRUE(session->waitExit(status, 1000)) << "the process stayed after the key";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_FALSE(session->inKeyWaitModes()) << "the terminal's modes were not restored";
    // The helper stays while the server holds its call, with no descriptor
    // of the terminal.
    for (const std::string& target : descriptorsOf(helpers.front())) {
      EXPECT_FALSE(target.starts_with("/dev/pts") || target == "/dev/ptmx" || target == "/dev/tty")
          << target;
    }
    auto start = std::chrono::steady_clock::now();
    again.emplace(withShortDeadline(mount.folder()));
    ASSERT_TRUE(again->waitFor(SUMMARY_PROMPT, DEADLINE_MS)) << again->screen();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(DEADLINE_MS));
    EXPECT_TRUE(again->screen().ends_with(
        "tarnic: " + mount.folder() +
        ": an earlier check still waits for an answer from this folder's file system; the "
        "report ends here\n  0" +
        SUMMARY_PROMPT))
        << again->screen();
    EXPECT_TRUE(childrenOf(again->pid()).empty()) << "a second helper was started";
    again->send(" ");
    ASSERT_TRUE(again->waitExit(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // Nor does a count, as a status bar asks for it again and again.
    Detached counted = runDetached({"--count", mount.folder()}, DEADLINE_MS, "",
                                   {"TARNIC_TEST_DEADLINE_MS=" + std::to_string(DEADLINE_MS)});
    ASSERT_TRUE(counted.finished);
    EXPECT_EQ(WEXITSTATUS(counted.status), 1);
    EXPECT_EQ(counted.output, "");
    EXPECT_NE(counted.errors.find(": an earlier check still waits"), std::string::npos)
        << counted.errors;
    again.reset();
    mount.stopServer();
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FolderHoldsARequest, testing::ValuesIn(HOLD_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

// With the report on a pipe, the pipe's reader sees its end as the process
// the shell waits for ends, though the helper stays behind.
TEST(FolderHoldsARequest, APipeOnStandardOutputSeesItsEnd) {
  TempFolder source;
  fillNew(source);
  std::string why;
  StallingMount mount(source, "hold", "read", "/new/0002.CNM", why);
  if (!why.empty()) GTEST_SKIP() << why;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::string program = programPath();
  std::string folder = mount.folder();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(ends[1], STDOUT_FILENO);
    close(ends[0]);
    close(ends[1]);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    setsid();
    setenv("TARNIC_TEST_DEADLINE_MS", std::to_string(DEADLINE_MS).c_str(), 1);
    execl(program.c_str(), program.c_str(), "-c", folder.c_str(), "ann", "mercury",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  std::string report;
  char block[4096];
  ssize_t n = 0;
  auto start = std::chrono::steady_clock::now();
  while ((n = read(ends[0], block, sizeof block)) > 0)
    report.append(block, static_cast<std::size_t>(n));
  close(ends[0]);
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(DEADLINE_MS + 5000));
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(report.ends_with("  1 New message(s).  Press any key to continue...\n\n")) << report;
  mount.stopServer();
}

// The count opens no message: a server that holds a message's open does not
// touch it, and it is written at once with status 0. An open would wait for
// the deadline and end with status 1.
TEST(CountOnASilentFolder, AHeldMessageOpenDoesNotTouchTheCount) {
  TempFolder source;
  fillNew(source);
  std::string why;
  StallingMount mount(source, "hold", "open", "/new/0002.CNM", why);
  if (!why.empty()) GTEST_SKIP() << why;
  Detached run = runDetached({"--count", mount.folder()}, DEADLINE_MS + 10000, "",
                             {"TARNIC_TEST_DEADLINE_MS=" + std::to_string(DEADLINE_MS)});
  ASSERT_TRUE(run.finished);
  EXPECT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(run.output, "3\n");
  EXPECT_EQ(run.errors, "");
}

// The descriptors `pid` holds beyond the standard three, as the paths they
// lead to.
std::vector<std::string> openedBeyondStandard(pid_t pid) {
  std::vector<std::string> paths;
  std::error_code ignored;
  std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& fd : std::filesystem::directory_iterator(fds, ignored)) {
    if (std::stoi(fd.path().filename().string()) <= STDERR_FILENO) continue;
    paths.push_back(std::filesystem::read_symlink(fd.path(), ignored).string());
  }
  return paths;
}

// A listing that stops answering: the line on standard error, nothing on
// standard output, status 1, and the process gone without a key. While its
// helper waits in the listing, with the terminal its controlling one, the
// process holds the helper's pipe and nothing else (no keyboard was opened,
// nor the folder) but its own confinement's ruleset, the helper holds the
// folder, and the terminal's modes stay as they were.
TEST(CountOnASilentFolder, ASilentListingGivesTheLineAndNoCount) {
  TempFolder source;
  fillNew(source);
  TempFolder out;
  std::string why;
  std::optional<PtySession> session;
  StallingMount mount(source, "after", "readdir", "/new", why);
  if (!why.empty()) GTEST_SKIP() << why;
  Launch launch = withShortDeadline(mount.folder());
  launch.arguments = {"--count", mount.folder()};
  launch.standardOutput = (out.path() / "count").string();
  launch.onlyStandardDescriptors = true;
  session.emplace(launch);
  termios before = session->modes();
  std::vector<pid_t> helpers;
  for (int tries = 0; tries < scaled(200) && helpers.empty(); ++tries) {
    helpers = childrenOf(session->pid());
    session->drain(10);
  }
  ASSERT_EQ(helpers.size(), 1u) << "no helper lists the folder";
  std::vector<std::string> heldByHelper;
  for (int tries = 0; tries < scaled(200); ++tries) {
    heldByHelper = openedBeyondStandard(helpers.front());
    if (std::find(heldByHelper.begin(), heldByHelper.end(), mount.folder()) != heldByHelper.end()) {
      break;
    }
    session->drain(10);
  }
  EXPECT_NE(std::find(heldByHelper.begin(), heldByHelper.end(), mount.folder()),
            heldByHelper.end());
  std::vector<std::string> held = openedBeyondStandard(session->pid());
  std::erase(held, "anon_inode:[landlock-ruleset]");
  ASSERT_EQ(held.size(), 1u) << "held while listing";
  EXPECT_TRUE(held.front().starts_with("pipe:")) << held.front();
  EXPECT_FALSE(session->inKeyWaitModes());
  int status = -1;
  ASSERT_TRUE(session->waitExit(status, DEADLINE_MS + 10000)) << session->screen();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(session->screen(), "tarnic: " + mount.folder() +
                                   ": no answer for 2 s while listing the folder; the report "
                                   "ends here\n");
  EXPECT_EQ(readFile(out.path() / "count"), "");
  termios after = session->modes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

}  // namespace

namespace {

// A Maildir on a file system that may go silent is read by the helper, which
// keeps every subfolder it needs once it confines itself: every unread
// message shows, and the count agrees.
TEST(FolderOffTheDisks, AMaildirIsReadWholeByTheHelper) {
  TempFolder source;
  for (const char* sub : {"box", "box/new", "box/cur", "box/tmp"}) {
    std::filesystem::create_directory(source.path() / sub);
  }
  std::string message = "Date: Mon, 21 Dec 2026 09:00:00 +0100\nFrom: A <a@mercury>\nSubject: ";
  for (int n = 0; n < 30; ++n) {
    std::string where = n < 20 ? "box/new/" : "box/cur/";
    std::string info = n < 20 ? "" : (n % 2 == 0 ? ":2,S" : ":2,F");
    source.write(where + "17663" + std::to_string(1000 + n) + ".M1P1.mercury" + info,
                 message + "number " + std::to_string(n) + "\n\nbody\n");
  }
  std::string why;
  StallingMount mount(source, "after", "read", "/never", why);
  if (!why.empty()) GTEST_SKIP() << why;
  std::string maildir = std::filesystem::path(mount.folder()).parent_path() / "box";
  Detached run = runDetached({"-c", maildir, "ann", "mercury"});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.errors;
  std::string report = asReport(run.output);
  EXPECT_EQ(count(report, "\tSubject:\tnumber "), 25u) << report;
  EXPECT_NE(report.find("  25" + SUMMARY_PROMPT), std::string::npos) << report;
  Detached counted = runDetached({"--count", maildir});
  ASSERT_TRUE(counted.finished);
  EXPECT_EQ(counted.output, "25\n");
}

}  // namespace

namespace {

// A Maildir on this machine's disk whose new/ or cur/ leads to a file system
// that may go silent is read by the helper all the same: the line comes
// after the deadline, and the key ends the login at once.
TEST(FolderOffTheDisks, AMaildirWhoseSubfolderLeadsElsewhereGetsTheHelper) {
  for (const char* sub : {"new", "cur"}) {
    SCOPED_TRACE(sub);
    TempFolder source;
    fillNew(source);
    std::string why;
    StallingMount mount(source, "hold", "readdir", "/new", why);
    if (!why.empty()) GTEST_SKIP() << why;
    TempFolder local;
    for (const char* part : {"new", "cur", "tmp"}) {
      if (std::string(part) != sub) std::filesystem::create_directory(local.path() / part);
    }
    std::filesystem::create_directory_symlink(mount.folder(), local.path() / sub);
    PtySession session(withShortDeadline(local.str()));
    ASSERT_TRUE(session.waitFor(SUMMARY_PROMPT, DEADLINE_MS + 10000)) << session.screen();
    EXPECT_EQ(childrenOf(session.pid()).size(), 1u) << "no helper read the folder";
    EXPECT_NE(session.screen().find(": no answer for 2 s while listing the folder; the report "
                                    "ends here\n  0" +
                                    SUMMARY_PROMPT),
              std::string::npos)
        << session.screen();
    keyEndsWithStatusOne(session);
    mount.stopServer();
  }
}

// On one CPU the helper's readers run only once it waits for them: each
// takes its memory before the helper bounds its address space, and the
// folder is read whole.
TEST(FolderOffTheDisks, OnOneCpuTheHelperReadsTheWholeFolder) {
  TempFolder source;
  std::filesystem::create_directory(source.path() / "new");
  for (int n = 0; n < 300; ++n) {
    std::string s = std::to_string(n);
    source.message("new/" + s + ".CNM", "day " + s, "subject " + s, "from " + s);
  }
  std::string why;
  StallingMount mount(source, "after", "read", "/never", why);
  if (!why.empty()) GTEST_SKIP() << why;
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  Detached run = runDetached({"-c", mount.folder(), "ann", "mercury"});
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.errors;
  EXPECT_EQ(count(asReport(run.output), "\tSubject:\tsubject "), 300u);
}

// With a standard stream closed, the helper's pipe does not take its number,
// here or in the helper, where /dev/null would take its place.
TEST(FolderOffTheDisks, TheHelpersPipeTakesNoStandardStreamsNumber) {
  TempFolder source;
  fillNew(source);
  std::string why;
  StallingMount mount(source, "after", "read", "/never", why);
  if (!why.empty()) GTEST_SKIP() << why;
  for (bool input : {true, false}) {
    SCOPED_TRACE(input ? "standard input closed" : "standard error closed");
    Launch launch = launchOf({mount.folder(), "ann", "mercury"});
    launch.onlyStandardDescriptors = true;
    launch.closeStandardInput = input;
    launch.closeStandardError = !input;
    PtySession session(launch);
    ASSERT_TRUE(session.waitFor(SUMMARY_PROMPT)) << session.screen();
    EXPECT_NE(session.screen().find("\tSubject:\tsubject 3\n"), std::string::npos)
        << session.screen();
    std::error_code closed;
    std::filesystem::path stream = "/proc/" + std::to_string(session.pid()) + "/fd/" +
                                   std::to_string(input ? STDIN_FILENO : STDERR_FILENO);
    std::filesystem::path target = std::filesystem::read_symlink(stream, closed);
    EXPECT_TRUE(closed) << "the closed stream's number leads to " << target;
    session.send(" ");
    int status = -1;
    ASSERT_TRUE(session.waitExit(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace

namespace {

// "Login time - Fri Jan  1 04:45" for `moment` nine hours east of UTC.
std::string tokyoMinute(std::time_t moment) {
  std::time_t shifted = moment + 9 * 3600;
  std::tm parts{};
  gmtime_r(&shifted, &parts);
  char text[64];
  std::strftime(text, sizeof text, "Login time - %a %b %e %H:%M", &parts);
  return text;
}

// Where a helper reads the folder, the process that shows the report can open
// nothing once it is confined; the login time still shows the zone of the
// system's time-zone file (the C library would look at it again).
TEST(FolderOffTheDisks, TheLoginTimeKeepsTheSystemsZone) {
  if (geteuid() != 0) GTEST_SKIP() << "a time-zone file of the test's own needs root";
  if (!std::filesystem::exists("/usr/share/zoneinfo/Asia/Tokyo")) {
    GTEST_SKIP() << "no Asia/Tokyo zone here";
  }
  TempFolder source;
  fillNew(source);
  std::string why;
  StallingMount stalling(source, "after", "read", "/never", why);
  if (!why.empty()) GTEST_SKIP() << why;
  std::string program = programPath();
  std::string folder = stalling.folder();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::time_t before = std::time(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(ends[1], STDOUT_FILENO);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    setsid();
    // The system's zone, in a mount namespace of the program's own.
    if (unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("/usr/share/zoneinfo/Asia/Tokyo", "/etc/localtime", nullptr, MS_BIND, nullptr) !=
            0) {
      _exit(126);
    }
    unsetenv("TZ");
    execl(program.c_str(), program.c_str(), "-c", "-d", "-s", "-f", folder.c_str(), "ann",
          "mercury", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  std::string report;
  char block[4096];
  ssize_t n = 0;
  while ((n = read(ends[0], block, sizeof block)) > 0) {
    report.append(block, static_cast<std::size_t>(n));
  }
  close(ends[0]);
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 126) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::time_t after = std::time(nullptr);
  bool shown = report.find(tokyoMinute(before)) != std::string::npos ||
               report.find(tokyoMinute(after)) != std::string::npos;
  EXPECT_TRUE(shown) << tokyoMinute(before) << " in:\n" << report;
}

}  // namespace
