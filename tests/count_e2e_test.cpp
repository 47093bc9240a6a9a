// The long options as a prompt, a status bar or a script meets them: the
// count alone on standard output, the help and the version, and the usage
// text unchanged for a wrong command line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/pty_session.h"
#include "tests/report_text.h"
#include "tests/temp_folder.h"

namespace {

// A folder of five new messages among entries that do not count: the names,
// types and hidden files the report passes over.
void fillMixed(const TempFolder& folder) {
  // Five entries count: plain.CNM, lower.cnm, MiXeD.CnM, empty.CNM and link.CNM. They show that
  // the extension matches in any case, that an empty file is still a message, and that a link is
  // judged by its own name.
  folder.message("plain.CNM", "d", "plain", "f");
  folder.message("lower.cnm", "d", "lower", "f");
  folder.message("MiXeD.CnM", "d", "mixed", "f");
  folder.write("empty.CNM", "");
  // Passed over under its own name because of the extension, yet counted once through link.CNM, so
  // the pair adds one and not two.
  folder.message("target.txt", "d", "linked", "f");
  std::filesystem::create_symlink(folder.path() / "target.txt", folder.path() / "link.CNM");
  folder.message(".hidden.CNM", "d", "hidden", "f");
  folder.message("other.CNMX", "d", "other", "f");
  std::filesystem::create_directory(folder.path() / "dir.CNM");
  // A plain open of a FIFO for reading waits until a writer comes, and none does here, so code
  // that opened this entry that way would hang instead of miscounting.
  mkfifo((folder.path() / "fifo.CNM").c_str(), 0644);
  std::filesystem::create_symlink(folder.path() / "nowhere", folder.path() / "dangling.CNM");
}

// The usage text as a run without arguments writes it.
std::string usageText() {
  Detached run = runDetached({});
  // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
  // returning a string cannot do.
  EXPECT_EQ(WEXITSTATUS(run.status), 255);
  return run.errors;
}

TEST(Count, IsTheNumberTheReportWouldListAndNothingElse) {
  TempFolder folder;
  fillMixed(folder);
  TempFolder empty;
  struct Case {
    std::vector<std::string> arguments;
    std::string written;
  };
  // A folder, user and server may follow the option, or the folder alone. An empty folder, a
  // missing one and a path that is itself a message file all give 0 with status 0 and no error
  // line.
  const Case cases[] = {
      {{"--count", folder.str()}, "5\n"},
      {{"--count", folder.str(), "ann", "mercury"}, "5\n"},
      // No other option changes it, before or after it.
      {{"-h", "-d", "--count", "-c", "/s", folder.str()}, "5\n"},
      {{"--count", empty.str()}, "0\n"},
      {{"--count", (empty.path() / "missing").string()}, "0\n"},
      {{"--count", (folder.path() / "plain.CNM").string()}, "0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    Detached run = runDetached(c.arguments);
    // Stops here for a run that did not end, since its status would mean nothing to the checks
    // below.
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.output, c.written);
    EXPECT_EQ(run.errors, "");
  }
  // The report lists the same five.
  Detached report = runDetached({"-c", folder.str(), "ann", "mercury"});
  // The two spaces belong to the match: with them a total such as 15 cannot pass for 5.
  EXPECT_NE(report.output.find("  5" + SUMMARY_PROMPT), std::string::npos) << report.output;
}

TEST(Count, AWrongNumberOfArgumentsGivesTheUsageTextAsEver) {
  std::string usage = usageText();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  ASSERT_EQ(usage.rfind("TARNIC; Velmoran; v0.91(beta); ", 0), 0u) << usage;
  // Zero, two and four arguments after the option; one and three are the numbers the test above
  // sees accepted.
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--count"}, {"--count", "f", "u"}, {"--count", "f", "u", "s", "x"}}) {
    SCOPED_TRACE(arguments.size());
    Detached run = runDetached(arguments);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(WEXITSTATUS(run.status), 255);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, usage);
  }
}

TEST(Count, AFailedWriteIsStatusOneWithTheLine) {
  struct stat status {};
  // Every write to /dev/full fails with ENOSPC, which gives the error text expected below.
  if (stat("/dev/full", &status) != 0) GTEST_SKIP() << "no /dev/full here";
  TempFolder folder;
  folder.message("a.CNM", "d", "s", "f");
  for (const char* option : {"--count", "--help", "--version"}) {
    SCOPED_TRACE(option);
    Detached run = runDetached({option, folder.str()}, 10000, "/dev/full");
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_EQ(run.errors, "tarnic: cannot write the report: No space left on device\n");
  }
}

TEST(HelpAndVersion, GoToStandardOutputWithStatusZero) {
  std::string usage = usageText();
  // The newline is kept because the version output is compared whole. Were there none, npos + 1
  // would wrap to 0 and the expected line would be empty.
  std::string firstLine = usage.substr(0, usage.find('\n') + 1);
  struct Case {
    std::vector<std::string> arguments;
    bool help;
  };
  const Case cases[] = {
      {{"--help"}, true},
      {{"--version"}, false},
      // They go before every other option and any number of arguments; the
      // first of the two wins.
      {{"-d", "--count", "--help", "f"}, true},
      {{"--version", "--help", "f", "u", "s"}, false},
      {{"--help", "--version"}, true},
      {{"-x", "--version", "--count", "f", "u"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " ... " + c.arguments.back());
    Detached run = runDetached(c.arguments);
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.errors, "");
    if (c.help) {
      EXPECT_TRUE(run.output.starts_with(usage)) << run.output;
      for (const char* option : {"--count", "--help", "--version"}) {
        // The search starts after the usage text, so each option must be described in what the
        // help adds to it.
        EXPECT_NE(run.output.find(option, usage.size()), std::string::npos) << option;
      }
    } else {
      EXPECT_EQ(run.output, firstLine);
    }
  }
}

TEST(HelpAndVersion, AfterAPositionalArgumentTheyAreArguments) {
  TempFolder folder;
  // Three positional arguments, the last taken as the server's name, so a normal report of the
  // empty folder follows.
  Detached run = runDetached({folder.str(), "ann", "--help"});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_NE(run.output.find("for ann on --help\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("  0" + SUMMARY_PROMPT), std::string::npos) << run.output;
  // Only two positional arguments, a wrong number, so the usage text comes and not the version.
  Detached two = runDetached({folder.str(), "--version"});
  EXPECT_EQ(WEXITSTATUS(two.status), 255);
  EXPECT_EQ(two.output, "");
  EXPECT_EQ(two.errors, usageText());
}

TEST(Count, OnATerminalEndsWithoutAKeyAndLeavesItsModes) {
  TempFolder folder;
  folder.numbered(3);
  PtySession session(launchOf({"--count", folder.str(), "ann", "mercury"}));
  termios before = session.modes();
  int status = -1;
  // No key is ever sent, so the exit itself proves that the count does not wait for one.
  ASSERT_TRUE(session.waitExit(status)) << "still running without a key:\n" << session.screen();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(session.screen(), "3\n");
  // Modes belong to the terminal and outlast the process, so this reads what a shell would find
  // afterwards.
  termios after = session.modes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  // VMIN and VTIME govern reads outside canonical mode, so a key wait may change them along with
  // the flags.
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

}  // namespace
