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

#include <fstream>
#include <random>
#include <thread>

#include "tests/pty_session.h"
#include "tests/report_text.h"
#include "tests/temp_folder.h"

namespace {

bool echoOn(const PtySession& session) {
  termios t = session.modes();
  return (t.c_lflag & ECHO) != 0 && (t.c_lflag & ICANON) != 0;
}

char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  auto close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

TEST(HostileFolder, OddEntriesNamedLikeMailAreNotCounted) {
  TempFolder folder;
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
  close(fd);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_NE(run.output.find("1)\tDate:\t\t\n\tSubject:\t\n\tFrom:\t\t\n\n  1" + SUMMARY_PROMPT),
            std::string::npos)
      << run.output;
}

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
    if (c == '\n') c = 0;
  }
  folder.write("binary.CNM", binary);
  {
    std::ofstream huge(folder.path() / "huge.CNM", std::ios::binary);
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
  EXPECT_LT(run.cost.peakKilobytes, 64 * 1024) << "peak memory grows with the file";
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
    close(fd);
  }
  Detached run = runDetached({"-c", "-d", "-s", folder.str(), "ann", "mercury"}, 120000);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  std::size_t at = run.output.find("\n\n\n") + 3;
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
  bool atPagePrompt;
  const char* typed;  // the key that makes the terminal send it; nullptr: kill(2)
};

// Names the case in test output, rather than dumping its bytes.
void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << c.name;
}

class SignalAtPrompt : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalAtPrompt, RestoresTheTerminalAndEndsAsTheSignalWould) {
  const SignalCase& c = GetParam();
  TempFolder folder;
  for (int i = 0; i < (c.atPagePrompt ? 6 : 1); ++i) {
    folder.message(std::to_string(i) + ".CNM", "d", "s", "f");
  }
  PtySession session(launchOf({folder.str(), "ann", "mercury"}));
  ASSERT_TRUE(session.waitFor(c.atPagePrompt ? PAGE_PROMPT : SUMMARY_PROMPT));
  ASSERT_TRUE(session.waitForKeyWaitModes(true));
  if (c.typed != nullptr) {
    session.send(c.typed);
  } else {
    kill(session.pid(), c.signal);
  }
  int status = 0;
  ASSERT_TRUE(session.waitExit(status));
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), c.signal);
  EXPECT_TRUE(echoOn(session));
  EXPECT_NE(session.modes().c_iflag & ICRNL, 0u);
}

const SignalCase SIGNAL_CASES[] = {
    {"interruptAtSummary", SIGINT, false, nullptr}, {"terminateAtSummary", SIGTERM, false, nullptr},
    {"hangUpAtSummary", SIGHUP, false, nullptr},    {"quitAtSummary", SIGQUIT, false, nullptr},
    {"interruptAtPage", SIGINT, true, nullptr},     {"terminateAtPage", SIGTERM, true, nullptr},
    {"hangUpAtPage", SIGHUP, true, nullptr},        {"quitAtPage", SIGQUIT, true, nullptr},
    {"ctrlCAtSummary", SIGINT, false, "\x03"},      {"ctrlCAtPage", SIGINT, true, "\x03"},
    {"ctrlBackslashAtPage", SIGQUIT, true, "\x1c"},
};

INSTANTIATE_TEST_SUITE_P(Table, SignalAtPrompt, testing::ValuesIn(SIGNAL_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Terminal, StoppedWithCtrlZTheTerminalEchoesAndTheWaitGoesOnAfterwards) {
  if (!std::filesystem::exists("/proc/self/stat"))
    GTEST_SKIP() << "no /proc to read a stopped state";
  TempFolder folder;
  Launch launch = launchOf({folder.str(), "ann", "mercury"});
  launch.ownProcessGroup = true;
  PtySession session(launch);
  ASSERT_TRUE(session.waitFor(SUMMARY_PROMPT));
  ASSERT_TRUE(session.waitForKeyWaitModes(true));
  pid_t job = session.foregroundGroup();
  ASSERT_GT(job, 0);
  session.send("\x1a");
  ASSERT_TRUE(session.waitForKeyWaitModes(false));
  for (int tries = 0; tries < scaled(100) && processState(job) != 'T'; ++tries) session.drain(10);
  EXPECT_EQ(processState(job), 'T');
  kill(-job, SIGCONT);
  ASSERT_TRUE(session.waitForKeyWaitModes(true));
  session.drain(100);
  EXPECT_TRUE(session.running());
  session.send("k");
  int status = 0;
  ASSERT_TRUE(session.waitExit(status));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(echoOn(session));
}

TEST(Terminal, AHungUpTerminalEndsTheWaitPromptlyWithoutSpinning) {
  for (bool ignoringHangUp : {false, true}) {
    TempFolder folder;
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
      EXPECT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGHUP);
    }
    EXPECT_LT(session.cost().cpuSeconds, 0.25 * scaled(1) + 0.25);
  }
}

TEST(Terminal, ClosedStandardInputDoesNotFeedOrEndTheWait) {
  TempFolder folder;
  Launch launch = launchOf({folder.str(), "ann", "mercury"});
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
    close(pipeEnds[0]);
    pid_t pid = fork();
    if (pid == 0) {
      setsid();
      if (ignoringPipe) signal(SIGPIPE, SIG_IGN);
      dup2(pipeEnds[1], STDOUT_FILENO);
      int devNull = open("/dev/null", O_RDWR);
      dup2(devNull, STDIN_FILENO);
      dup2(devNull, STDERR_FILENO);
      std::string program = programPath();
      std::string path = folder.str();
      execl(program.c_str(), program.c_str(), path.c_str(), "ann", "mercury", nullptr);
      _exit(127);
    }
    close(pipeEnds[1]);
    int status = 0;
    pid_t done = 0;
    for (int tries = 0; tries < scaled(500) && done == 0; ++tries) {
      done = waitpid(pid, &status, WNOHANG);
      if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done == 0) kill(pid, SIGKILL);
    ASSERT_EQ(done, pid) << "still running";
    if (ignoringPipe) {
      EXPECT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 1);
    } else {
      EXPECT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGPIPE);
    }
  }
}

TEST(Output, AFullDiskWhileKeysComeFromTheTerminal) {
  if (!std::filesystem::exists("/dev/full"))
    GTEST_SKIP() << "no /dev/full to stand for a full disk";
  TempFolder folder;
  folder.message("a.CNM", "d", "s", "f");
  Launch launch = launchOf({folder.str(), "ann", "mercury"});
  launch.standardOutput = "/dev/full";
  PtySession session(launch);
  ASSERT_TRUE(session.waitForKeyWaitModes(true));  // waiting, though nothing could be shown
  session.send(" ");
  int status = 0;
  ASSERT_TRUE(session.waitExit(status));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(session.screen().find("tarnic: cannot write the report: No space left on device"),
            std::string::npos);
  EXPECT_TRUE(echoOn(session));
}

}  // namespace
