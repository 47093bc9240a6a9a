// Hostile folders, vanishing terminals and broken outputs: the program must
// end, promptly, with the terminal as it found it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>
#include <thread>

#include "tests/pty_session.h"
#include "tests/report_text.h"
#include "tests/temp_folder.h"

namespace {

// Echo and line input together; the translation of Enter is checked apart where it matters.
bool echoOn(const PtySession& session) {
  termios t = session.modes();
  return (t.c_lflag & ECHO) != 0 && (t.c_lflag & ICANON) != 0;
}

// The state letter follows the program's name, which stands in parentheses and may itself hold
// spaces or ")". Hence the search from the right: "42 (a) b) T 1" has its last ")" at index 8, and
// index 10 gives 'T'. A process already gone leaves the line empty and gives '?'.
char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  auto close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// The FIFO, socket, directory, dangling link and link to a directory all match by name but are not
// regular files. The empty file is one, so the count is 1 and its three fields are blank.
TEST(HostileFolder, OddEntriesNamedLikeMailAreNotCounted) {
  TempFolder folder;
  // Nobody writes to this FIFO, so a program that opened it the plain way would hang.
  mkfifo((folder.path() / "fifo.CNM").c_str(), 0600);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  (folder.path() / "sock.CNM").string().copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::filesystem::create_directory(folder.path() / "dir.CNM");
  std::filesystem::create_symlink(folder.path() / "nowhere", folder.path() / "dangling.CNM");
  std::filesystem::create_directory_symlink(folder.path() / "dir.CNM", folder.path() / "dl.CNM");
  folder.write("empty.CNM", "");
  Detached run = runDetached({"-h", folder.str(), "ann", "mercury"});
  // The socket is held open until the run is over, so the program meets it while it is in use.
  close(fd);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_NE(run.output.find("1)\tDate:\t\t\n\tSubject:\t\n\tFrom:\t\t\n\n  1" + SUMMARY_PROMPT),
            std::string::npos)
      << run.output;
}

// The subject repeats the file's name byte for byte, so one run covers odd bytes both in the
// folder and in a message. Finding the subject unchanged proves that nothing was escaped or
// replaced.
TEST(HostileFolder, OddNamesAreListedLikeAnyOther) {
  TempFolder folder;
  for (const char* name :
       {"with space.CNM", "-h.CNM", "--.CNM", "\xe9t\xe9.CNM", "bad\xff\xc3.CNM"}) {
    folder.message(name, "d", name, "f");
  }
  Detached run = runDetached({"-d", "-f", folder.str(), "ann", "mercury"});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(count(run.output, "\tSubject:\t"), 5u);
  EXPECT_NE(run.output.find("\tSubject:\t-h.CNM\n"), std::string::npos);
  EXPECT_NE(run.output.find("\tSubject:\tbad\xff\xc3.CNM\n"), std::string::npos);
}

TEST(HostileFolder, BinaryAndHugeFilesFinishWithBoundedMemory) {
  TempFolder folder;
  std::mt19937 random(7);
  std::string binary(6 << 20, '\0');
  for (char& c : binary) {
    c = static_cast<char>(random() % 256);
    // Turning each line feed into a zero byte leaves one 6 MiB line.
    if (c == '\n') c = 0;
  }
  folder.write("binary.CNM", binary);
  {
    std::ofstream huge(folder.path() / "huge.CNM", std::ios::binary);
    // The subject recurs in every block, yet it must be shown once, with the sender from the very
    // end right after it.
    std::string block =
        TempFolder::line("Subject:", "no stop line here") + std::string(4000, 'b') + "\n";
    for (std::size_t written = 0; written < (100u << 20); written += block.size()) huge << block;
    huge << TempFolder::line("From:", "the very end");
  }
  Detached run = runDetached({"-d", folder.str(), "ann", "mercury"}, 60000);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_NE(run.output.find("\tSubject:\tno stop line here\n\tFrom:\t\tthe very end\n"),
            std::string::npos);
  EXPECT_NE(run.output.find("  2" + SUMMARY_PROMPT), std::string::npos);
  // 64 MiB leaves no room for the 100 MiB file as a whole.
  EXPECT_LT(run.cost.peakKilobytes, 64 * 1024) << "peak memory grows with the file";
}

TEST(HostileFolder, PseudoFilesThatNeverEndAreReadOneBlockEach) {
  std::vector<std::string> endless;
  for (const char* path : {"/proc/self/pagemap", "/proc/self/smaps", "/proc/self/maps"}) {
    struct stat status {};
    // A size of 0 cannot be taken as proof that there is nothing to read; these paths claim it and
    // still deliver data.
    if (stat(path, &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0) {
      endless.emplace_back(path);
    }
  }
  if (endless.empty()) GTEST_SKIP() << "no /proc file claiming size 0 here";
  TempFolder folder;
  for (std::size_t i = 0; i < endless.size(); ++i) {
    // Three links to each path multiply the cost of reading on too far, which the limit on
    // processor time below then shows.
    for (std::size_t copy = 0; copy < 3; ++copy) {
      std::filesystem::create_symlink(endless[i],
                                      folder.path() / (std::to_string(i * 3 + copy) + ".CNM"));
    }
  }
  folder.message("real.CNM", "d", "the real one", "f");
  Detached run = runDetached({"-c", folder.str(), "ann", "mercury"}, 10000);
  ASSERT_TRUE(run.finished) << "still reading " << endless[0];
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_NE(run.output.find("\tSubject:\tthe real one\n"), std::string::npos);
  EXPECT_NE(run.output.find("  " + std::to_string(endless.size() * 3 + 1) + SUMMARY_PROMPT),
            std::string::npos);
  EXPECT_LT(run.cost.cpuSeconds, 2.0 * scaled(1));
}

TEST(HostileFolder, AHundredThousandFilesAreCountedAndNumberedInOrder) {
  TempFolder folder;
  const int total = 100000;
  std::string bytes = TempFolder::line("From:", "x") + "X-\n";
  for (int i = 0; i < total; ++i) {
    int fd = open((folder.path() / (std::to_string(i) + ".CNM")).c_str(),
                  O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // Closed inside the loop, or the test itself would run out of descriptors long before the last
    // file.
    close(fd);
  }
  Detached run = runDetached({"-c", "-d", "-s", folder.str(), "ann", "mercury"}, 120000);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  std::size_t at = run.output.find("\n\n\n") + 3;
  // Each entry must start exactly where the one before it ended. The assertion stops at the first
  // mismatch rather than reporting every later entry too.
  for (int n = 1; n <= total; ++n) {
    std::string entry = std::to_string(n) + ")\tFrom:\t\tx\n\n";
    ASSERT_EQ(run.output.compare(at, entry.size(), entry), 0) << "entry " << n;
    at += entry.size();
  }
  EXPECT_EQ(run.output.substr(at), "  100000" + SUMMARY_PROMPT + "\n\n");
}

struct SignalCase {
  const char* name;
  int signal;
  // Chooses between six messages, which stop at a full page, and one, which goes straight to the
  // summary.
  bool atPagePrompt;
  const char* typed;  // the key that makes the terminal send it; nullptr: kill(2)
};

// Names the case in test output, rather than dumping its bytes.
void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << c.name;
}

// Each case ends the program at a prompt by a signal. The parent must see a death by that very
// signal, not an exit status, and the terminal must already have its old modes back by then.
class SignalAtPrompt : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalAtPrompt, RestoresTheTerminalAndEndsAsTheSignalWould) {
  const SignalCase& c = GetParam();
  rlimit noCore{0, 0};
  // Several signals in the table dump core by default.
  setrlimit(RLIMIT_CORE, &noCore);  // the program inherits it: no core files
  TempFolder folder;
  for (int i = 0; i < (c.atPagePrompt ? 6 : 1); ++i) {
    folder.message(std::to_string(i) + ".CNM", "d", "s", "f");
  }
  PtySession session(launchOf({folder.str(), "ann", "mercury"}));
  ASSERT_TRUE(session.waitFor(c.atPagePrompt ? PAGE_PROMPT : SUMMARY_PROMPT));
  // A signal sent before the modes change would prove nothing about restoring them.
  ASSERT_TRUE(session.waitForKeyWaitModes(true));
  // A typed control character becomes a signal in the terminal driver, so these cases also show
  // that the key wait leaves that translation switched on.
  if (c.typed != nullptr) {
    session.send(c.typed);
  } else {
    kill(session.pid(), c.signal);
  }
  int status = 0;
  ASSERT_TRUE(session.waitExit(status));
  // Exiting with a status of its own would fail here: the program has to die of the signal after
  // tidying up.
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), c.signal);
  EXPECT_TRUE(echoOn(session));
  EXPECT_NE(session.modes().c_iflag & ICRNL, 0u);
}

// The names become parts of test names, so they must be unique and keep to letters, digits and
// underscores. SIGKILL and SIGSTOP are absent because no program can catch them. The signals under
// #ifdef do not exist on every platform.
const SignalCase SIGNAL_CASES[] = {
    {"interruptAtSummary", SIGINT, false, nullptr},
    {"terminateAtSummary", SIGTERM, false, nullptr},
    {"hangUpAtSummary", SIGHUP, false, nullptr},
    {"quitAtSummary", SIGQUIT, false, nullptr},
    {"interruptAtPage", SIGINT, true, nullptr},
    {"terminateAtPage", SIGTERM, true, nullptr},
    {"hangUpAtPage", SIGHUP, true, nullptr},
    {"quitAtPage", SIGQUIT, true, nullptr},
    {"ctrlCAtSummary", SIGINT, false, "\x03"},
    {"ctrlCAtPage", SIGINT, true, "\x03"},
    {"ctrlBackslashAtPage", SIGQUIT, true, "\x1c"},
    {"alarmAtSummary", SIGALRM, false, nullptr},
    {"user1AtSummary", SIGUSR1, false, nullptr},
    {"user2AtPage", SIGUSR2, true, nullptr},
    {"cpuLimitAtSummary", SIGXCPU, false, nullptr},
    {"fileSizeLimitAtSummary", SIGXFSZ, false, nullptr},
    {"virtualAlarmAtSummary", SIGVTALRM, false, nullptr},
    {"profilingAlarmAtSummary", SIGPROF, false, nullptr},
    {"brokenPipeAtSummary", SIGPIPE, false, nullptr},
    {"abortAtSummary", SIGABRT, false, nullptr},
    {"busErrorAtSummary", SIGBUS, false, nullptr},
    {"arithmeticErrorAtSummary", SIGFPE, false, nullptr},
    {"illegalInstructionAtSummary", SIGILL, false, nullptr},
    {"segmentationFaultAtPage", SIGSEGV, true, nullptr},
    {"traceTrapAtSummary", SIGTRAP, false, nullptr},
    {"badSystemCallAtSummary", SIGSYS, false, nullptr},
#ifdef SIGPWR
    {"powerFailureAtSummary", SIGPWR, false, nullptr},
#endif
#ifdef SIGSTKFLT
    {"stackFaultAtSummary", SIGSTKFLT, false, nullptr},
#endif
#ifdef SIGEMT
    {"emulatorTrapAtSummary", SIGEMT, false, nullptr},
#endif
};

INSTANTIATE_TEST_SUITE_P(Table, SignalAtPrompt, testing::ValuesIn(SIGNAL_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

struct AfterStopCase {
  const char* name;
  const char* typed;  // nullptr: the terminal hangs up
  // Has the terminal go away before the job is continued rather than during the renewed wait.
  bool hangsUpWhileStopped = false;
};

// Found by argument-dependent lookup, so it has to stay in the namespace of its type.
void PrintTo(const AfterStopCase& c, std::ostream* out) {
  *out << c.name;
}

// A hung-up terminal ends the wait; the rest of the report has nowhere to go.
void expectEndOnHangUp(PtySession& session) {
  int status = 0;
  ASSERT_TRUE(session.waitExit(status, 3000)) << "the wait goes on on a hung-up terminal";
  EXPECT_TRUE(WIFEXITED(status));
  // An exit status and not death by SIGHUP, because the test starts the program with that signal
  // ignored.
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

class StoppedWithCtrlZ : public testing::TestWithParam<AfterStopCase> {};

// Types Ctrl-Z at the summary's wait; the stopped job's process group, or 0.
pid_t stopAtTheSummaryWait(PtySession& session) {
  // ASSERT_ macros need a void function. This one returns a value, so it records a failure and
  // returns 0, which the callers then assert against.
  if (!session.waitFor(SUMMARY_PROMPT) || !session.waitForKeyWaitModes(true)) {
    ADD_FAILURE() << "not waiting at the summary";
    return 0;
  }
  // The group's number is also the process id of its leader, which is why it serves both for
  // kill(-job) and for reading the state.
  pid_t job = session.foregroundGroup();
  if (job <= 0) {
    ADD_FAILURE() << "no foreground job";
    return 0;
  }
  // Ctrl-Z, which the terminal turns into a stop signal for the foreground group.
  session.send("\x1a");
  EXPECT_TRUE(session.waitForKeyWaitModes(false)) << "the modes were not restored when stopped";
  // The modes return before the process has actually stopped, so the state is polled. Continuing
  // too early would send SIGCONT to a job that is still running.
  for (int tries = 0; tries < scaled(100) && processState(job) != 'T'; ++tries) session.drain(10);
  EXPECT_EQ(processState(job), 'T');
  return processState(job) == 'T' ? job : 0;
}

// The interrupted read leaves errno at EINTR; what comes after must not mistake
// that for another interruption.
TEST_P(StoppedWithCtrlZ, TheTerminalEchoesAndTheWaitGoesOnAfterwards) {
  if (!std::filesystem::exists("/proc/self/stat"))
    GTEST_SKIP() << "no /proc to read a stopped state";
  const AfterStopCase& c = GetParam();
  TempFolder folder;
  Launch launch = launchOf({folder.str(), "ann", "mercury"});
  // The system discards a terminal's stop signal in an orphaned process group, so the job needs a
  // group of its own with a parent outside it.
  launch.ownProcessGroup = true;
  // The stand-in shell outlives a hang-up to pass on how the program ended.
  launch.ignoredSignals = {SIGHUP};
  PtySession session(launch);
  pid_t job = stopAtTheSummaryWait(session);
  ASSERT_GT(job, 0);
  // Continued, the program may find the terminal already gone.
  if (c.hangsUpWhileStopped) session.hangUp();
  // A negative number addresses the whole group.
  kill(-job, SIGCONT);
  if (c.hangsUpWhileStopped) return expectEndOnHangUp(session);
  // Once continued, the program has to set the key wait's modes again, since it gave them up when
  // it stopped.
  ASSERT_TRUE(session.waitForKeyWaitModes(true));
  // An interruption mistaken for a key would end the program during this pause.
  session.drain(100);
  EXPECT_TRUE(session.running());
  if (c.typed == nullptr) {
    session.hangUp();
    return expectEndOnHangUp(session);
  }
  session.send(c.typed);
  int status = 0;
  ASSERT_TRUE(session.waitExit(status)) << "still waiting";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(echoOn(session));
}

const AfterStopCase AFTER_STOP_CASES[] = {
    {"aKey", "k"},
    {"aLoneEscapeOnceItsTimeIsUp", "\x1b"},
    {"aHangUp", nullptr},
    {"aHangUpWhileStopped", nullptr, true},
};

INSTANTIATE_TEST_SUITE_P(Table, StoppedWithCtrlZ, testing::ValuesIn(AFTER_STOP_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

// A program that installs handlers without looking at the earlier setting would start to react to
// a signal its parent had chosen to ignore. The signal must pass unnoticed, and a key must still
// end the wait normally.
TEST(Terminal, ASignalIgnoredFromTheStartStaysIgnoredDuringAWait) {
  for (int signal : {SIGUSR1, SIGALRM, SIGTERM}) {
    TempFolder folder;
    Launch launch = launchOf({folder.str(), "ann", "mercury"});
    launch.ignoredSignals = {signal};
    PtySession session(launch);
    ASSERT_TRUE(session.waitFor(SUMMARY_PROMPT));
    ASSERT_TRUE(session.waitForKeyWaitModes(true));
    kill(session.pid(), signal);
    session.drain(100);
    EXPECT_TRUE(session.running()) << strsignal(signal);
    session.send(" ");
    int status = 0;
    ASSERT_TRUE(session.waitExit(status));
    EXPECT_TRUE(WIFEXITED(status)) << strsignal(signal);
    EXPECT_TRUE(echoOn(session));
  }
}

// Modes saved before the stop are out of date once the user has changed them. The program must
// take the current ones as its new starting point when it is continued, or its final restore would
// undo the change.
TEST(Terminal, StoppedWithCtrlZModesChangedMeanwhileAreKeptAndRestoredAtTheEnd) {
  if (!std::filesystem::exists("/proc/self/stat"))
    GTEST_SKIP() << "no /proc to read a stopped state";
  TempFolder folder;
  Launch launch = launchOf({folder.str(), "ann", "mercury"});
  launch.ownProcessGroup = true;
  PtySession session(launch);
  pid_t job = stopAtTheSummaryWait(session);
  ASSERT_GT(job, 0);
  termios changed = session.modes();  // stty ixany -echoe, as the user might
  changed.c_iflag |= IXANY;
  // IXANY is switched on and ECHOE off, so both a set and a cleared flag have to survive.
  changed.c_lflag &= ~static_cast<tcflag_t>(ECHOE);
  session.setModes(changed);
  kill(-job, SIGCONT);
  ASSERT_TRUE(session.waitForKeyWaitModes(true));
  EXPECT_NE(session.modes().c_iflag & IXANY, 0u) << "the wait undid the change";
  session.send("k");
  int status = 0;
  ASSERT_TRUE(session.waitExit(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  termios after = session.modes();
  EXPECT_TRUE(echoOn(session));
  EXPECT_NE(after.c_iflag & IXANY, 0u);
  EXPECT_EQ(after.c_lflag & ECHOE, 0u);
}

TEST(Terminal, AHungUpTerminalEndsTheWaitPromptlyWithoutSpinning) {
  for (bool ignoringHangUp : {false, true}) {
    TempFolder folder;
    // Twelve entries leave a second page stop and the summary still ahead, so a program that
    // ignores the hang-up meets further waits on a dead terminal.
    for (int i = 0; i < 12; ++i) folder.message(std::to_string(i) + ".CNM", "d", "s", "f");
    Launch launch = launchOf({folder.str(), "ann", "mercury"});
    if (ignoringHangUp) launch.ignoredSignals = {SIGHUP};
    PtySession session(launch);
    ASSERT_TRUE(session.waitFor(PAGE_PROMPT));
    session.drain(300);  // a waiting program uses no processor time
    session.hangUp();
    int status = 0;
    ASSERT_TRUE(session.waitExit(status, 3000)) << "ignoring SIGHUP: " << ignoringHangUp;
    if (ignoringHangUp) {
      // The waits return at once; the rest of the report has nowhere to go.
      EXPECT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 1);
    } else {
      // With the default setting the hang-up signal itself ends the program.
      EXPECT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGHUP);
    }
    // If scaled(1) is 1, this allows half a second. A loop that kept polling the dead terminal
    // would use up far more.
    EXPECT_LT(session.cost().cpuSeconds, 0.25 * scaled(1) + 0.25);
  }
}

TEST(Terminal, ClosedStandardInputDoesNotFeedOrEndTheWait) {
  TempFolder folder;
  Launch launch = launchOf({folder.str(), "ann", "mercury"});
  // Descriptor 0 is then free, and the next file the program opens gets it, since open returns the
  // lowest free number.
  launch.closeStandardInput = true;
  PtySession session(launch);
  ASSERT_TRUE(session.waitFor(SUMMARY_PROMPT));
  ASSERT_TRUE(session.waitForKeyWaitModes(true));
  session.drain(200);
  EXPECT_TRUE(session.running());
  session.send(" ");
  int status = 0;
  ASSERT_TRUE(session.waitExit(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(echoOn(session));
}

TEST(Output, AClosedPipeEndsTheProgram) {
  TempFolder folder;
  for (int i = 0; i < 50; ++i) folder.message(std::to_string(i) + ".CNM", "d", "s", "f");
  for (bool ignoringPipe : {false, true}) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // Closed before the fork, so no reader exists anywhere and the very first write meets a broken
    // pipe.
    close(pipeEnds[0]);
    pid_t pid = fork();
    if (pid == 0) {
      // A new session has no controlling terminal, so the program finds none to wait on for keys.
      setsid();
      startWithDefaultSignals(ignoringPipe ? std::vector<int>{SIGPIPE} : std::vector<int>{});
      dup2(pipeEnds[1], STDOUT_FILENO);
      int devNull = open("/dev/null", O_RDWR);
      dup2(devNull, STDIN_FILENO);
      dup2(devNull, STDERR_FILENO);
      std::string program = programPath();
      std::string path = folder.str();
      execl(program.c_str(), program.c_str(), path.c_str(), "ann", "mercury", nullptr);
      // Reached only if execl fails. _exit leaves without running the test program's own exit
      // handlers in the child.
      _exit(127);
    }
    close(pipeEnds[1]);
    int status = 0;
    pid_t done = 0;
    // Polls rather than blocks, so a program that hangs fails the test instead of holding it up.
    for (int tries = 0; tries < scaled(500) && done == 0; ++tries) {
      done = waitpid(pid, &status, WNOHANG);
      if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Comes before the assertion, which would otherwise leave the stuck child behind.
    if (done == 0) kill(pid, SIGKILL);
    ASSERT_EQ(done, pid) << "still running";
    // With SIGPIPE ignored the write returns an error and the program must exit by itself;
    // otherwise the signal ends it.
    if (ignoringPipe) {
      EXPECT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 1);
    } else {
      EXPECT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGPIPE);
    }
  }
}

// Without the login time, which may differ by a second between two runs.
std::string withoutLoginTime(const std::string& report) {
  // Cuts from the label up to the line feed, which stays: "a\nLogin time - X\nb" becomes "a\n\nb".
  // Text without the label comes back unchanged.
  std::size_t at = report.find("Login time - ");
  if (at == std::string::npos) return report;
  return report.substr(0, at) + report.substr(report.find('\n', at));
}

// Runs the program with standard output on a pipe whose open file
// description is non-blocking, as a shell may leave a shared one, and starts
// reading it only after `lateMs`.
Detached runIntoNonBlockingPipe(const std::vector<std::string>& arguments, int lateMs,
                                const std::filesystem::path& errors) {
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
  // The flag belongs to the open file description, so the child's copy on standard output shares
  // it. The read end has its own and keeps blocking.
  fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    dup2(ends[1], STDOUT_FILENO);
    int errorFile = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(errorFile, STDERR_FILENO);
    close(ends[0]);
    std::string program = programPath();
    std::vector<char*> argv{program.data()};
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // While the parent held a write end, the read loop below would never see the end of the output.
  close(ends[1]);
  // Nobody reads meanwhile, so the pipe fills and the program's further writes are refused instead
  // of blocking.
  std::this_thread::sleep_for(std::chrono::milliseconds(lateMs));
  Detached result;
  char buffer[65536];
  // Zero means that every write end is closed. An interrupted read is repeated; any other error
  // ends the loop with what has been collected.
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(ends[0]);
  // Collected after the output has been drained: waiting first would deadlock with a program held
  // up by the full pipe.
  waitpid(pid, &result.status, 0);
  result.finished = true;
  result.errors = readReport(errors);
  return result;
}

TEST(Output, ANonBlockingPipeWithALateReaderGetsTheWholeReport) {
  TempFolder folder;
  TempFolder outputs;
  // An entry takes about 190 bytes, so 2000 of them make some 380,000, well above the 262,144
  // demanded below.
  for (int i = 0; i < 2000; ++i) {
    folder.message(std::to_string(i) + ".CNM", "Mon, 21 Dec 2026 13:45:00 +0100",
                   "Subject long enough to fill the pipe " + std::string(60, 's'),
                   "Sender <sender@mercury.example>");
  }
  std::vector<std::string> arguments{"-c", folder.str(), "ann", "mercury"};
  // The same report read without delay serves as the reference.
  Detached blocking = runDetached(arguments, 30000);
  ASSERT_TRUE(blocking.finished);
  ASSERT_EQ(WEXITSTATUS(blocking.status), 0);
  ASSERT_GT(blocking.output.size(), 256u * 1024) << "the report must overfill the pipe";

  Detached late = runIntoNonBlockingPipe(arguments, 1000, outputs.path() / "errors");
  EXPECT_TRUE(WIFEXITED(late.status));
  EXPECT_EQ(WEXITSTATUS(late.status), 0);
  EXPECT_EQ(late.errors, "");
  // Sizes can be compared with the login time left in, because its width is fixed.
  EXPECT_EQ(late.output.size(), blocking.output.size());
  // Compared inside EXPECT_TRUE, so a failure does not print both long reports.
  EXPECT_TRUE(withoutLoginTime(late.output) == withoutLoginTime(blocking.output))
      << "the reports differ";
}

TEST(Output, ANonBlockingTerminalHeldByCtrlSGetsTheWholeReportAfterCtrlQ) {
  TempFolder folder;
  const int total = 2000;
  for (int i = 0; i < total; ++i) folder.message(std::to_string(i) + ".CNM", "d", "s", "f");
  // With -c there are no page stops, so 2000 entries run straight through to the summary.
  Launch launch = launchOf({"-c", folder.str(), "ann", "mercury"});
  launch.nonBlockingTerminal = true;
  PtySession session(launch);
  session.send("\x13");  // Ctrl-S: the terminal takes no more output
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Refused writes must make the program wait, not give up.
  EXPECT_TRUE(session.running());
  session.send("\x11");  // Ctrl-Q
  ASSERT_TRUE(session.waitFor(SUMMARY_PROMPT, 20000)) << session.screen().substr(0, 2000);
  EXPECT_NE(session.screen().find("  " + std::to_string(total) + SUMMARY_PROMPT),
            std::string::npos);
  // Counting one line per entry shows that nothing was lost or written twice when output resumed.
  EXPECT_EQ(count(session.screen(), "\tFrom:\t\tf\n"), static_cast<std::size_t>(total));
  session.send(" ");
  int status = 0;
  ASSERT_TRUE(session.waitExit(status));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(session.screen().find("cannot write"), std::string::npos);
}

TEST(Output, AFullDiskEndsTheCheckAtOnceThoughKeysComeFromTheTerminal) {
  if (!std::filesystem::exists("/dev/full"))
    GTEST_SKIP() << "no /dev/full to stand for a full disk";
  // One message makes a report short enough to sit in an output buffer until it is flushed; 2000
  // would meet page stops long before the end. Both must fail without waiting for a key.
  for (int messages : {1, 2000}) {
    TempFolder folder;
    for (int i = 0; i < messages; ++i) folder.message(std::to_string(i) + ".CNM", "d", "s", "f");
    for (bool errorsClosed : {false, true}) {
      SCOPED_TRACE(errorsClosed ? "standard error closed" : "standard error the terminal");
      Launch launch = launchOf({folder.str(), "ann", "mercury"});
      launch.standardOutput = "/dev/full";
      // Then the terminal opened for the keys must not take descriptor 2.
      launch.closeStandardError = errorsClosed;
      PtySession session(launch);
      // No key is ever typed: a wait in front of the blank screen would hold it.
      int status = 0;
      ASSERT_TRUE(session.waitExit(status, 3000)) << messages << " messages: still waiting";
      EXPECT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 1);
      const std::string error = "tarnic: cannot write the report: No space left on device\n";
      // With standard error closed the message has nowhere to go, and it must not turn up on the
      // terminal through a reused descriptor.
      if (errorsClosed) {
        EXPECT_EQ(session.screen().find("tarnic:"), std::string::npos) << session.screen();
      } else {
        // Exactly one: later writes that fail as well must not repeat the message.
        EXPECT_EQ(count(session.screen(), error), 1u) << session.screen();
      }
      EXPECT_TRUE(echoOn(session));
    }
  }
}

}  // namespace
