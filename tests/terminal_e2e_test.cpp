// The program in a real terminal: where it waits, what a key does, where the
// keys come from, the terminal's modes when it ends.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/pty_session.h"
#include "tests/report_text.h"
#include "tests/temp_folder.h"

namespace {

// The flags are tested by themselves, not against a saved copy, so this assumes a terminal that
// began with all three on.
bool modesAsAtStart(const PtySession& session) {
  termios t = session.modes();
  return (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0 && (t.c_iflag & ICRNL) != 0;
}

int entriesIn(const std::string& text) {
  // The number must stand at the start of the text or of a line, so the indented total in the
  // summary is not counted.
  std::regex entry("(^|\n)[0-9]+\\)");
  return static_cast<int>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), entry), std::sregex_iterator()));
}

TEST(Terminal, TheSampleFolderIsListedAndTheProgramWaitsForAKey) {
  Launch launch = launchOf({TARNIC_EXAMPLES "/newmail", "ann", "mercury"});
  PtySession session(launch);
  ASSERT_TRUE(session.waitFor("Retreiving NewMail information for ann on mercury\nLogin time - "));
  // Seven entries of four lines fill more than a page: the program stops.
  ASSERT_TRUE(session.waitFor(PAGE_PROMPT));
  // The prompt comes after the fifth entry. The screen keeps what was shown, so the count after
  // the key is 7 and not 2.
  EXPECT_EQ(entriesIn(session.screen()), 5);
  EXPECT_TRUE(session.waitForKeyWaitModes(true));
  // This gives a program that does not stop for the key time to run on, so that the two checks
  // below would catch it.
  session.drain(200);
  EXPECT_TRUE(session.running());
  EXPECT_EQ(session.screen().find(SUMMARY_PROMPT), std::string::npos);
  session.send(" ");
  ASSERT_TRUE(session.waitFor("  7" + SUMMARY_PROMPT));
  EXPECT_EQ(entriesIn(session.screen()), 7);
  for (const char* subject : {"Minutes of the Monday meeting", "Nightly build 4412 passed",
                              "Lunch on Thursday?", "Your parcel is on its way"}) {
    EXPECT_NE(session.screen().find(std::string("\tSubject:\t") + subject + "\n"),
              std::string::npos)
        << subject;
  }
  EXPECT_NE(session.screen().find("\tFrom:\t\tMarek Novak <marek@venus.example>\n"),
            std::string::npos);
  EXPECT_NE(session.screen().find("\tDate:\t\tMon, 21 Dec 2026 09:30:45 +0100\n"),
            std::string::npos);
  EXPECT_TRUE(session.waitForKeyWaitModes(true));
  session.drain(200);
  EXPECT_TRUE(session.running());
  session.send("x");
  int status = 0;
  // This must stop the test when it fails: status could still hold its initial 0, and the check of
  // the exit code would then pass.
  ASSERT_TRUE(session.waitExit(status));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(modesAsAtStart(session));
  // An echoed x would stand between the prompt and the two newlines and fail this.
  EXPECT_TRUE(session.screen().ends_with(SUMMARY_PROMPT + "\n\n")) << session.screen();
}

TEST(Terminal, KeysComeFromTheTerminalWhenStandardStreamsAreRedirected) {
  TempFolder folder;
  TempFolder out;
  folder.message("a.CNM", "d", "s", "f");
  Launch launch = launchOf({folder.str(), "ann", "mercury"});
  // /dev/null gives end of file at once, so a program reading its keys there would not stay
  // waiting.
  launch.standardInput = "/dev/null";
  launch.standardOutput = (out.path() / "report").string();
  PtySession session(launch);
  // The report goes to a file, so there is no prompt on the terminal to wait for; the terminal's
  // modes are the sign instead.
  EXPECT_TRUE(session.waitForKeyWaitModes(true));
  session.drain(300);
  EXPECT_TRUE(session.running());
  // Read while the program still waits, so the prompt must have reached the file before the wait
  // and not only at exit.
  EXPECT_TRUE(readReport(out.path() / "report").ends_with("  1" + SUMMARY_PROMPT));
  session.send("\r");
  int status = 0;
  ASSERT_TRUE(session.waitExit(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string report = readReport(out.path() / "report");
  EXPECT_TRUE(std::regex_search(report, OPENING));
  EXPECT_TRUE(report.ends_with("1)\tDate:\t\td\n\tSubject:\ts\n\tFrom:\t\tf\n\n  1" +
                               SUMMARY_PROMPT + "\n\n"))
      << report;
  EXPECT_TRUE(modesAsAtStart(session));
}

TEST(Terminal, AnEscapeSequenceIsOneKeyAndALoneEscapeAKeyOfItsOwn) {
  TempFolder folder;
  // Eleven entries give page prompts after the 5th and the 10th and then the summary. One code
  // from the sequence would leave the second prompt waiting, and three separate keys would answer
  // the summary as well and end the program.
  folder.numbered(11);
  PtySession session(launchOf({folder.str(), "ann", "mercury"}));
  ASSERT_TRUE(session.waitFor(PAGE_PROMPT));
  ASSERT_TRUE(session.waitForKeyWaitModes(true));
  // Up: 224 passes this page prompt, its scan code the next; the summary waits.
  session.send("\x1b[A");
  ASSERT_TRUE(session.waitFor("  11" + SUMMARY_PROMPT));
  EXPECT_TRUE(session.waitForKeyWaitModes(true));
  session.drain(200);
  ASSERT_TRUE(session.running()) << "the sequence was taken as several keys";
  EXPECT_EQ(count(session.screen(), PAGE_PROMPT), 2u);
  // Nothing follows in time: the Escape key.
  session.send("\x1b");
  int status = 0;
  ASSERT_TRUE(session.waitExit(status)) << "a lone Escape is still waiting for more";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  session.drain(100);
  EXPECT_TRUE(modesAsAtStart(session));
  EXPECT_TRUE(session.screen().ends_with(SUMMARY_PROMPT + "\n\n")) << session.screen();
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

// What a descriptor of the program refers to, or "" for a closed one.
std::string descriptorTarget(pid_t pid, int fd) {
  // With an error_code the call does not throw. Any failure reads as a closed descriptor, so ask
  // only while the process is alive.
  std::error_code error;
  auto target = std::filesystem::read_symlink(
      "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
  return error ? "" : target.string();
}

// With a standard stream closed, the terminal opened for the keys must not
// take its number, or messages meant for that stream would reach the screen
// (or keys be read from it). It takes one descriptor, the first above them.
TEST(Terminal, TheKeysTerminalTakesTheFirstDescriptorAboveTheStandardStreams) {
  if (!std::filesystem::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc to see descriptors";
  struct Closed {
    const char* name;
    bool input;
    bool errors;
  };
  for (const Closed& c :
       {Closed{"none closed", false, false}, Closed{"standard input closed", true, false},
        Closed{"standard error closed", false, true}}) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    Launch launch = launchOf({folder.str(), "ann", "mercury"});
    // A descriptor inherited from the test could already hold number 3 and push the terminal
    // higher.
    launch.onlyStandardDescriptors = true;
    launch.closeStandardInput = c.input;
    launch.closeStandardError = c.errors;
    PtySession session(launch);
    ASSERT_TRUE(session.waitFor(SUMMARY_PROMPT));
    ASSERT_TRUE(session.waitForKeyWaitModes(true));
    // Opening a file hands out the lowest free number, so with standard input closed the terminal
    // would first get 0. Input must still be closed here, and the terminal be at 2 + 1 = 3.
    EXPECT_EQ(descriptorTarget(session.pid(), STDIN_FILENO).empty(), c.input);
    EXPECT_EQ(descriptorTarget(session.pid(), STDERR_FILENO).empty(), c.errors);
    EXPECT_EQ(descriptorTarget(session.pid(), STDERR_FILENO + 1), "/dev/tty");
    session.send(" ");
    int status = 0;
    ASSERT_TRUE(session.waitExit(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
