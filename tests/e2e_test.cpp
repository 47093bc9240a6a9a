// The real program, run as a user meets it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "tests/pty_session.h"
#include "tests/report_text.h"
#include "tests/temp_folder.h"

namespace {

// Reads the modes at the moment of the call, so it is called after waitExit to see what the
// program left behind: line input, echo, and Enter turned into a line feed.
bool modesAsAtStart(const PtySession& session) {
  termios t = session.modes();
  return (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0 && (t.c_iflag & ICRNL) != 0;
}

// Counts digits followed by ")" at the start of the text or straight after a line feed.
// "1)\tDate:\t\td\n\n2)\tDate:" gives 2; a "2)" in the middle of a line is not counted.
int entriesIn(const std::string& text) {
  std::regex entry("(^|\n)[0-9]+\\)");
  return static_cast<int>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), entry), std::sregex_iterator()));
}

// Fits runs for user ann on server mercury alone. The day may be padded with a space (" 7") and
// the seconds may reach a leap second's 60. The three line feeds end the login line and leave two
// blank lines.
const std::regex OPENING(
    "Retreiving NewMail information for ann on mercury\n"
    "Login time - (Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
    "[ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\n\n\n");

// The third case has three arguments, yet "-d" is an option, so two positional ones remain and the
// count is still wrong.
TEST(CommandLine, WrongArgumentCountsGiveTheUsageTextAndStatus255) {
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {}, {"folder"}, {"-d", "folder", "user"}, {"folder", "user", "server", "extra"}}) {
    Detached run = runDetached(arguments);
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 255);
    EXPECT_EQ(run.output, "");
    // With position 0 as its limit, rfind can match at the very start or not at all, which makes
    // this a "starts with" check.
    EXPECT_EQ(run.errors.rfind("TARNIC; Velmoran; v0.91(beta); ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(" usage:  TARNIC  [-options] <mailpath> <loginname> <server>\n"),
              std::string::npos);
  }
}

// The expected entry has no Date line, which shows that "/d" was obeyed. The unknown "-x" and the
// bare "-" must neither stop the run nor shift the three positional arguments.
TEST(CommandLine, OptionsAndAbsolutePathsReachTheCheck) {
  TempFolder folder;
  folder.message("a.CNM", "today", "hello", "ann");
  // "/d" is an option; the absolute folder path is positional.
  Detached run = runDetached({"-h", "/d", "-x", "-", folder.str(), "ann", "mercury"});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_TRUE(std::regex_search(run.output, OPENING));
  EXPECT_NE(run.output.find("1)\tSubject:\thello\n\tFrom:\t\tann\n\n  1" + SUMMARY_PROMPT + "\n\n"),
            std::string::npos)
      << run.output;
  // Options count in front of the folder. Here "-d" stands in the server's place, so it is printed
  // as the server's name and the Date line stays.
  Detached serverNamedD = runDetached({folder.str(), "ann", "-d"});
  EXPECT_NE(serverNamedD.output.find("for ann on -d\n"), std::string::npos);
  EXPECT_NE(serverNamedD.output.find("1)\tDate:\t\ttoday\n"), std::string::npos);
}

TEST(NoTerminal, AnEmptyFolderRunsToTheEndWithoutWaiting) {
  TempFolder folder;
  Detached run = runDetached({folder.str(), "ann", "mercury"});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  std::string summary = "  0" + SUMMARY_PROMPT + "\n\n";
  // Guards the unsigned subtraction below, which would wrap round if the output were shorter than
  // the summary.
  ASSERT_GT(run.output.size(), summary.size());
  std::size_t split = run.output.size() - summary.size();
  // regex_match must consume the whole front part, so nothing may stand between the opening and
  // the summary; regex_search would let extra text pass.
  EXPECT_TRUE(std::regex_match(run.output.substr(0, split), OPENING)) << run.output;
  EXPECT_EQ(run.output.substr(split), summary);
  EXPECT_EQ(run.errors, "");
}

// An empty folder, a missing path and a path that is no folder must all look alike under -h:
// status 0, without even the opening or the summary.
TEST(NoTerminal, HideWithNoMailWritesNothing) {
  TempFolder folder;
  for (const std::string& path :
       {folder.str(), folder.str() + "/missing", std::string("/dev/null")}) {
    Detached run = runDetached({"-h", path, "ann", "mercury"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "");
  }
}

TEST(NoTerminal, AFailedWriteEndsWithStatusOne) {
  if (!std::filesystem::exists("/dev/full"))
    GTEST_SKIP() << "no /dev/full to stand for a full disk";
  TempFolder folder;
  folder.message("a.CNM", "d", "s", "f");
  // Writes to /dev/full fail with ENOSPC. The report is lost, so the reason has to arrive on
  // standard error.
  Detached run = runDetached({folder.str(), "ann", "mercury"}, 10000, "/dev/full");
  ASSERT_TRUE(run.finished);
  EXPECT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 1);
  EXPECT_NE(run.errors.find("No space left on device"), std::string::npos) << run.errors;
}

// The environment that makes every directory entry's type unknown to the
// program, or nothing where that cannot be done.
std::vector<std::string> withUnknownEntryTypes(const std::filesystem::path& seen) {
  std::string preload = TARNIC_READDIR_UNKNOWN_TYPE;
  // The caller takes an empty list as a sign to skip.
  if (preload.empty()) return {};
  // The caller's own sanitizer options are kept and the extra one is appended after a colon,
  // because this entry stands in for the whole variable.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  return {"LD_PRELOAD=" + preload, "TARNIC_READDIR_SEEN=" + seen.string(),
          // The preload comes ahead of the sanitizer's library, which is harmless here.
          std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? sanitizer : "") +
              ":verify_asan_link_order=0"};
}

// Five entries count: three spellings of the extension, a read-only file and a symbolic link to a
// regular file. The others differ in name (a leading dot, a longer extension, no dot or no stem)
// or in kind (directory, FIFO, dangling link).
TEST(FolderSearch, CountsRegularNewMailFilesOnly) {
  TempFolder folder;
  folder.message("plain.CNM", "d", "plain", "f");
  folder.message("lower.cnm", "d", "lower", "f");
  folder.message("MiXeD.CnM", "d", "mixed", "f");
  folder.message("readonly.CNM", "d", "readonly", "f");
  std::filesystem::permissions(folder.path() / "readonly.CNM", std::filesystem::perms::owner_read);
  // The name target.txt does not match, so its message can be listed through link.CNM alone.
  folder.message("target.txt", "d", "linked", "f");
  std::filesystem::create_symlink(folder.path() / "target.txt", folder.path() / "link.CNM");
  folder.message(".hidden.CNM", "d", "hidden", "f");
  folder.message("other.CNMX", "d", "other", "f");
  folder.message("CNM", "d", "bare", "f");
  folder.message("xCNM", "d", "no dot", "f");
  std::filesystem::create_directory(folder.path() / "dir.CNM");
  // A plain open for reading blocks on a FIFO without a writer, so a program that tried it would
  // not finish.
  mkfifo((folder.path() / "fifo.CNM").c_str(), 0644);
  std::filesystem::create_symlink(folder.path() / "nowhere", folder.path() / "dangling.CNM");

  TempFolder scratch;
  std::filesystem::path seen = scratch.path() / "seen";
  // The ordinary pass runs first, because the skip in the second pass leaves the test at once. In
  // the second pass the directory entries no longer tell files from folders, and the result must
  // be the same.
  for (bool unknownTypes : {false, true}) {
    SCOPED_TRACE(unknownTypes ? "every entry's type unknown" : "entry types as reported");
    std::vector<std::string> environment;
    if (unknownTypes) {
      environment = withUnknownEntryTypes(seen);
      if (environment.empty()) GTEST_SKIP() << "entry types cannot be hidden on this system";
    }
    Detached run =
        runDetached({"-d", "-f", folder.str(), "ann", "mercury"}, 10000, "", environment);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    // The two spaces belong to the match: "  15" would not satisfy "  5".
    EXPECT_NE(run.output.find("  5" + SUMMARY_PROMPT), std::string::npos) << run.output;
    for (const char* subject : {"plain", "lower", "mixed", "readonly", "linked"}) {
      EXPECT_NE(run.output.find(std::string("\tSubject:\t") + subject + "\n"), std::string::npos)
          << subject;
    }
    // Directory order is not fixed, so numbers and subjects are checked apart. With Date and From
    // switched off, the Subject follows the number directly.
    for (int n = 1; n <= 5; ++n) {
      EXPECT_NE(run.output.find(std::to_string(n) + ")\tSubject:"), std::string::npos) << n;
    }
    // Without this check, a preload that failed to load would leave the second pass a mere repeat
    // of the first.
    if (unknownTypes) {
      EXPECT_TRUE(std::filesystem::exists(seen) && std::filesystem::file_size(seen) > 0)
          << "the preload did not take hold";
    }
  }
}

TEST(Terminal, TheSampleFolderIsListedAndTheProgramWaitsForAKey) {
  Launch launch = launchOf({TARNIC_EXAMPLES "/newmail", "ann", "mercury"});
  PtySession session(launch);
  ASSERT_TRUE(session.waitFor("Retreiving NewMail information for ann on mercury\nLogin time - "));
  // Seven entries of four lines fill more than a page: the program stops.
  ASSERT_TRUE(session.waitFor(PAGE_PROMPT));
  // The opening takes 4 lines and five entries take 20, which makes 24 before the first stop.
  EXPECT_EQ(entriesIn(session.screen()), 5);
  // A prompt on the screen does not prove that the key wait has begun, so the modes are awaited
  // before a key is sent.
  EXPECT_TRUE(session.waitForKeyWaitModes(true));
  // Leaves time for a program that does not really wait to run on and show the summary.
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
  ASSERT_TRUE(session.waitExit(status));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(modesAsAtStart(session));
  EXPECT_TRUE(session.screen().ends_with(SUMMARY_PROMPT + "\n\n")) << session.screen();
}

TEST(Terminal, KeysComeFromTheTerminalWhenStandardStreamsAreRedirected) {
  TempFolder folder;
  TempFolder out;
  folder.message("a.CNM", "d", "s", "f");
  Launch launch = launchOf({folder.str(), "ann", "mercury"});
  // Reading /dev/null gives end of file at once, so a program still running after the pause must
  // be waiting on the terminal.
  launch.standardInput = "/dev/null";
  launch.standardOutput = (out.path() / "report").string();
  PtySession session(launch);
  // The report goes to a file, so the changed modes are the one sign of the wait that the terminal
  // gives.
  EXPECT_TRUE(session.waitForKeyWaitModes(true));
  session.drain(300);
  EXPECT_TRUE(session.running());
  // The prompt has to be in the file before the key is typed, so the output must be flushed ahead
  // of the wait.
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
  // Eleven entries stop after the fifth and the tenth, then at the summary. Three bytes taken as
  // three keys would pass all three waits and end the program.
  for (int i = 0; i < 11; ++i) folder.message(std::to_string(i) + ".CNM", "d", "s", "f");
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

}  // namespace
