// The command line as the program reads it: the usage text and status for
// wrong argument counts, options and paths.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/pty_session.h"
#include "tests/report_text.h"
#include "tests/temp_folder.h"

namespace {

// In the third list "-d" comes before the folder and counts as an option, so only "folder" and
// "user" remain: one argument short, like a list of two.
TEST(CommandLine, WrongArgumentCountsGiveTheUsageTextAndStatus255) {
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {}, {"folder"}, {"-d", "folder", "user"}, {"folder", "user", "server", "extra"}}) {
    Detached run = runDetached(arguments);
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 255);
    EXPECT_EQ(run.output, "");
    // rfind from position 0 can match only at the very start, so 0 means the errors begin with
    // this banner; a banner further on would give npos.
    EXPECT_EQ(run.errors.rfind("TARNIC; Velmoran; v0.91(beta); ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(" usage:  TARNIC  [-options] <mailpath> <loginname> <server>\n"),
              std::string::npos);
  }
}

TEST(CommandLine, OptionsAndAbsolutePathsReachTheCheck) {
  TempFolder folder;
  folder.message("a.CNM", "today", "hello", "ann");
  // "/d" is an option; the absolute folder path is positional.
  Detached run = runDetached({"-h", "/d", "-x", "-", folder.str(), "ann", "mercury"});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_TRUE(std::regex_search(run.output, OPENING));
  // "1)" is followed directly by the subject: the options given before the folder took the date
  // line out of the report.
  EXPECT_NE(run.output.find("1)\tSubject:\thello\n\tFrom:\t\tann\n\n  1" + SUMMARY_PROMPT + "\n\n"),
            std::string::npos)
      << run.output;
  // The same "-d" after the folder and the login name is no longer an option but the third
  // positional argument, the server's name.
  Detached serverNamedD = runDetached({folder.str(), "ann", "-d"});
  EXPECT_NE(serverNamedD.output.find("for ann on -d\n"), std::string::npos);
  // With no option before the folder, the date line leads the entry again.
  EXPECT_NE(serverNamedD.output.find("1)\tDate:\t\ttoday\n"), std::string::npos);
}

}  // namespace
