// Signals, Ctrl-Z and a hung-up terminal during a wait: the program must end,
// promptly, or go on, with the terminal as it found it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/pty_session.h"
#include "tests/report_text.h"
#include "tests/temp_folder.h"

namespace {

// Runs the program on a pseudo-terminal, brings it to a wait for a key, disturbs that wait, and
// checks how the process ends and which modes it leaves behind. Two tables drive the parameterised
// tests: a row of one is a signal, sent with kill(2) or typed as a control key; a row of the other
// is what follows a Ctrl-Z stop. The prompt, and in the signal and Ctrl-Z tests the key-wait modes
// too, must be seen before the disturbance, or it would not land in the wait.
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
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);  // the program inherits it: no core files
  TempFolder folder;
  // The count decides which wait comes first: 6 makes the report long enough to stop at a page
  // prompt, while with 1 the test goes straight to the summary prompt.
  folder.numbered(c.atPagePrompt ? 6 : 1);
  PtySession session(launchOf({folder.str(), "ann", "mercury"}));
  ASSERT_TRUE(session.waitFor(c.atPagePrompt ? PAGE_PROMPT : SUMMARY_PROMPT));
  // The prompt's text alone does not prove that the terminal has been switched to single-key mode,
  // and without that switch the restoring checked below would prove nothing.
  ASSERT_TRUE(session.waitForKeyWaitModes(true));
  if (c.typed != nullptr) {
    session.send(c.typed);
  } else {
    ASSERT_TRUE(session.waitUntilAsleep());
    kill(session.pid(), c.signal);
  }
  int status = 0;
  ASSERT_TRUE(session.waitExit(status));
  // The program must die of the signal itself, so that its parent sees the true cause: after
  // SIGINT, a plain exit with status 130 would fail here.
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), c.signal);
  EXPECT_TRUE(echoOn(session));
  // Echo and line mode are not the whole of it: the key wait also turns off the translation of
  // Enter from 13 to 10, so that flag is checked separately.
  EXPECT_NE(session.modes().c_iflag & ICRNL, 0u);
}

// Rows with a typed key also require the wait to leave the terminal's signal keys working: byte 3
// must become SIGINT and byte 0x1c SIGQUIT, rather than reach the program as keys. The conditional
// rows name signals that not every platform defines.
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

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, SignalAtPrompt, testing::ValuesIn(SIGNAL_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

struct AfterStopCase {
  const char* name;
  const char* typed;  // nullptr: the terminal hangs up
  bool hangsUpWhileStopped = false;
};

void PrintTo(const AfterStopCase& c, std::ostream* out) {
  *out << c.name;
}

// A hung-up terminal ends the wait; the rest of the report has nowhere to go.
void expectEndOnHangUp(PtySession& session) {
  int status = 0;
  ASSERT_TRUE(session.waitExit(status, 3000)) << "the wait goes on on a hung-up terminal";
  // An exit, not a death by SIGHUP, is expected because the caller started the program with that
  // signal ignored; only the failing terminal can end the wait.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

class StoppedWithCtrlZ : public testing::TestWithParam<AfterStopCase> {};

// Types Ctrl-Z at the summary's wait; the stopped job's process group, or 0.
pid_t stopAtTheSummaryWait(PtySession& session) {
  // The ASSERT macros return void and cannot be used in a function with a result, so failures are
  // recorded here and 0 tells the caller to give up.
  if (!session.waitFor(SUMMARY_PROMPT) || !session.waitForKeyWaitModes(true)) {
    ADD_FAILURE() << "not waiting at the summary";
    return 0;
  }
  // With a process group of its own, the program is not the session's direct child, so its group
  // is asked of the terminal while it is still in the foreground. A result of 0 must not get
  // through: kill(-job) would then signal the tests' own group.
  pid_t job = session.foregroundGroup();
  if (job <= 0) {
    ADD_FAILURE() << "no foreground job";
    return 0;
  }
  session.send("\x1a");
  EXPECT_TRUE(session.waitForKeyWaitModes(false)) << "the modes were not restored when stopped";
  // The modes are restored before the process stops, so it may still be running here. Its state is
  // polled about every 10 ms, up to 100 times at time scale 1.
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
  launch.ownProcessGroup = true;
  // The stand-in shell outlives a hang-up to pass on how the program ended.
  launch.ignoredSignals = {SIGHUP};
  PtySession session(launch);
  pid_t job = stopAtTheSummaryWait(session);
  ASSERT_GT(job, 0);
  // Continued, the program may find the terminal already gone.
  if (c.hangsUpWhileStopped) session.hangUp();
  kill(-job, SIGCONT);
  if (c.hangsUpWhileStopped) return expectEndOnHangUp(session);
  ASSERT_TRUE(session.waitForKeyWaitModes(true));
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
    // The signal had 100 ms to end the wait; the space sent next shows that the program is not
    // merely alive but still takes a key.
    EXPECT_TRUE(session.running()) << strsignal(signal);
    session.send(" ");
    int status = 0;
    ASSERT_TRUE(session.waitExit(status));
    EXPECT_TRUE(WIFEXITED(status)) << strsignal(signal);
    EXPECT_TRUE(echoOn(session));
  }
}

TEST(Terminal, StoppedWithCtrlZModesChangedMeanwhileAreKeptAndRestoredAtTheEnd) {
  if (!std::filesystem::exists("/proc/self/stat"))
    GTEST_SKIP() << "no /proc to read a stopped state";
  TempFolder folder;
  Launch launch = launchOf({folder.str(), "ann", "mercury"});
  launch.ownProcessGroup = true;
  PtySession session(launch);
  pid_t job = stopAtTheSummaryWait(session);
  ASSERT_GT(job, 0);
  // Read after the stop, these are the restored modes, not those of the key wait. One flag is set
  // and one cleared, so a program that puts back the modes saved before the stop fails on both.
  termios changed = session.modes();  // stty ixany -echoe, as the user might
  changed.c_iflag |= IXANY;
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
    folder.numbered(12);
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
    // A loop spinning on the dead terminal would burn processor time until it exits. The limit is
    // 0.5 seconds at time scale 1 and 2.75 at scale 10.
    EXPECT_LT(session.cost().cpuSeconds, 0.25 * scaled(1) + 0.25);
  }
}

}  // namespace
