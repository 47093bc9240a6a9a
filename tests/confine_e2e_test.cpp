// The program confines itself once the check has opened the folder: seen
// from outside while it waits at a prompt, and in what it can still read.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <map>

#include "tests/kernel_features.h"
#include "tests/pty_session.h"
#include "tests/report_text.h"
#include "tests/temp_folder.h"

namespace {

// The "Name:\tvalue" lines of /proc/<pid>/status.
std::map<std::string, std::string> statusOf(pid_t pid) {
  std::map<std::string, std::string> fields;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    auto value = line.find_first_not_of(" \t", colon + 1);
    fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  return fields;
}

TEST(ConfinedProgram, WaitingAtAPromptItHasGivenUpNewPrivilegesAndSystemCalls) {
  if (!TARNIC_CONFINED) GTEST_SKIP() << "this build does not confine the program";
  PtySession session(launchOf({TARNIC_EXAMPLES "/newmail", "ann", "mercury"}));
  ASSERT_TRUE(session.waitFor(PAGE_PROMPT, scaled(5000))) << session.screen();
  std::map<std::string, std::string> status = statusOf(session.pid());
  EXPECT_EQ(status["NoNewPrivs"], "1");
  if (TARNIC_SECCOMP_FILTER && kernelHasSeccompFilters()) {
    EXPECT_EQ(status["Seccomp"], "2") << "2: a seccomp filter is in force";
  }
  session.send(" ");
  ASSERT_TRUE(session.waitFor(SUMMARY_PROMPT, scaled(5000))) << session.screen();
  EXPECT_TRUE(session.waitForKeyWaitModes(true, scaled(5000)));
  session.send(" ");
  int exitStatus = -1;
  ASSERT_TRUE(session.waitExit(exitStatus, scaled(5000)));
  EXPECT_TRUE(WIFEXITED(exitStatus));
  EXPECT_EQ(WEXITSTATUS(exitStatus), 0);
  EXPECT_FALSE(session.inKeyWaitModes()) << "the terminal's modes were not restored";
}

TEST(ConfinedProgram, StillReadsMessagesLinkedFromOutsideTheFolder) {
  TempFolder folder;
  TempFolder elsewhere;
  elsewhere.message("kept", "Mon, 21 Dec 2026 08:00:00 +0100", "Linked from outside", "Ann");
  std::filesystem::create_symlink(elsewhere.path() / "kept", folder.path() / "link.CNM");
  folder.message("own.CNM", "Mon, 21 Dec 2026 09:00:00 +0100", "In the folder", "Bo");
  Detached run = runDetached({folder.str(), "ann", "mercury"});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.errors;
  EXPECT_NE(run.output.find("\tSubject:\tLinked from outside\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\tSubject:\tIn the folder\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("  2" + SUMMARY_PROMPT), std::string::npos) << run.output;
  EXPECT_EQ(run.errors, "");
}

}  // namespace
