// The program confines itself right before it reads the first message:
// seen from outside while it waits at a prompt, and in what it can still read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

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

// Ends a session waiting at the summary prompt with a key.
void endAtSummary(PtySession& session) {
  ASSERT_TRUE(session.waitFor(SUMMARY_PROMPT, scaled(5000))) << session.screen();
  EXPECT_TRUE(session.waitForKeyWaitModes(true, scaled(5000)));
  session.send(" ");
  int exitStatus = -1;
  ASSERT_TRUE(session.waitExit(exitStatus, scaled(5000)));
  EXPECT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0) << exitStatus;
}

// A login with no new mail makes no confinement call: it pays nothing for it.
TEST(ConfinedProgram, AnEmptyFolderIsCheckedWithoutConfinement) {
  if (!TARNIC_CONFINED) GTEST_SKIP() << "this build does not confine the program";
  TempFolder folder;
  PtySession session(launchOf({folder.str(), "ann", "mercury"}));
  ASSERT_TRUE(session.waitFor(SUMMARY_PROMPT, scaled(5000))) << session.screen();
  std::map<std::string, std::string> status = statusOf(session.pid());
  EXPECT_EQ(status["NoNewPrivs"], "0");
  EXPECT_EQ(status["Seccomp"], "0");
  endAtSummary(session);
}

// The (device, inode) of each descriptor a process holds.
std::set<std::pair<dev_t, ino_t>> filesHeldBy(pid_t pid) {
  std::set<std::pair<dev_t, ino_t>> files;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    struct stat status {};
    if (stat(entry.path().c_str(), &status) == 0) files.insert({status.st_dev, status.st_ino});
  }
  return files;
}

// What the program was started with beyond the standard three (here a pipe
// its caller left open) is closed before the first message is read; the
// terminal and the folder stay open.
TEST(ConfinedProgram, WaitingAtAPromptItHoldsNothingItInherited) {
  if (!TARNIC_CONFINED) GTEST_SKIP() << "this build does not confine the program";
  int inherited[2];
  ASSERT_EQ(pipe(inherited), 0);  // no O_CLOEXEC: the program inherits it
  struct stat pipeStatus {};
  ASSERT_EQ(fstat(inherited[1], &pipeStatus), 0);
  PtySession session(launchOf({TARNIC_EXAMPLES "/newmail", "ann", "mercury"}));
  close(inherited[0]);
  close(inherited[1]);
  ASSERT_TRUE(session.waitFor(PAGE_PROMPT, scaled(5000))) << session.screen();
  std::set<std::pair<dev_t, ino_t>> held = filesHeldBy(session.pid());
  struct stat folderStatus {};
  ASSERT_EQ(stat(TARNIC_EXAMPLES "/newmail", &folderStatus), 0);
  EXPECT_EQ(held.count({pipeStatus.st_dev, pipeStatus.st_ino}), 0u) << "the inherited pipe";
  EXPECT_EQ(held.count({folderStatus.st_dev, folderStatus.st_ino}), 1u) << "the folder";
  std::string procFolder = "/proc/" + std::to_string(session.pid()) + "/fd/";
  EXPECT_TRUE(std::filesystem::exists(procFolder + "0") &&
              std::filesystem::exists(procFolder + "1") &&
              std::filesystem::exists(procFolder + "2"));
  session.send(" ");
  endAtSummary(session);
}

// An mbox is read confined, to its end: waiting at a prompt the program has
// given up new privileges and system calls, and holds the file.
TEST(ConfinedProgram, ReadsAnMboxToItsEnd) {
  if (!TARNIC_CONFINED) GTEST_SKIP() << "this build does not confine the program";
  TempFolder dir;
  std::string text;
  for (int n = 0; n < 40; ++n) text += "From a\nSubject: s" + std::to_string(n) + "\n\nbody\n\n";
  std::filesystem::path mbox = dir.write("ann", text);
  PtySession session(launchOf({mbox.string(), "ann", "mercury"}));
  ASSERT_TRUE(session.waitFor(PAGE_PROMPT, scaled(5000))) << session.screen();
  std::map<std::string, std::string> status = statusOf(session.pid());
  EXPECT_EQ(status["NoNewPrivs"], "1");
  if (TARNIC_SECCOMP_FILTER && kernelHasSeccompFilters()) {
    EXPECT_EQ(status["Seccomp"], "2");
  }
  struct stat mboxStatus {};
  ASSERT_EQ(stat(mbox.c_str(), &mboxStatus), 0);
  EXPECT_EQ(filesHeldBy(session.pid()).count({mboxStatus.st_dev, mboxStatus.st_ino}), 1u);
  session.send("c");
  ASSERT_TRUE(session.waitFor("  40" + SUMMARY_PROMPT, scaled(5000))) << session.screen();
  endAtSummary(session);
}

// A Maildir is listed from two subfolders opened before the confinement,
// which keeps them: a listing that goes on long after the first message was
// read, from "new" into "cur", still finds every message.
TEST(ConfinedProgram, ListsAndReadsAMaildirToItsEnd) {
  if (!TARNIC_CONFINED) GTEST_SKIP() << "this build does not confine the program";
  TempFolder maildir;
  for (const char* sub : {"new", "cur", "tmp"}) create_directory(maildir.path() / sub);
  constexpr int EACH = 300;  // well beyond what is listed ahead before the first read
  for (int i = 0; i < EACH; ++i) {
    maildir.write("new/" + std::to_string(i) + ".M1P1.mercury", "Subject: fresh\n\n");
    maildir.write("cur/" + std::to_string(i) + ".M2P1.mercury:2,", "Subject: moved\n\n");
  }
  Detached run = runDetached({"-c", "-d", "-f", maildir.str(), "ann", "mercury"});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.errors;
  EXPECT_EQ(count(run.output, "\tSubject:\tfresh\n"), std::size_t{EACH});
  EXPECT_EQ(count(run.output, "\tSubject:\tmoved\n"), std::size_t{EACH});
  EXPECT_NE(run.output.find("  " + std::to_string(2 * EACH) + SUMMARY_PROMPT), std::string::npos);

  PtySession session(launchOf({maildir.str(), "ann", "mercury"}));
  ASSERT_TRUE(session.waitFor(PAGE_PROMPT, scaled(5000))) << session.screen();
  EXPECT_EQ(statusOf(session.pid())["NoNewPrivs"], "1");
  std::set<std::pair<dev_t, ino_t>> held = filesHeldBy(session.pid());
  for (const char* sub : {".", "new", "cur"}) {
    struct stat status {};
    ASSERT_EQ(stat((maildir.path() / sub).c_str(), &status), 0);
    EXPECT_EQ(held.count({status.st_dev, status.st_ino}), 1u) << sub;
  }
  session.send("c");
  endAtSummary(session);
}

// The listing decides what counts: a message file reached under /dev (here
// /dev/shm) counts, and the confined program, which may open nothing there,
// shows it with empty values.
TEST(ConfinedProgram, AMessageUnderDevCountsWithEmptyValues) {
  if (!TARNIC_CONFINED) GTEST_SKIP() << "this build does not confine the program";
  if (landlockVersion() < 1) GTEST_SKIP() << "this kernel has no Landlock, or it is switched off";
  if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm here";
  TempFolder folder;
  std::string shared = "/dev/shm/tarnic-e2e-" + std::to_string(getpid());
  std::ofstream(shared) << TempFolder::line("Subject:", "Under dev") << "\n";
  std::filesystem::create_symlink(shared, folder.path() / "0001.CNM");
  Detached run = runDetached({folder.str(), "ann", "mercury"});
  std::filesystem::remove(shared);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.errors;
  EXPECT_NE(run.output.find("1)\tDate:\t\t\n\tSubject:\t\n\tFrom:\t\t\n"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("Under dev"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("  1" + SUMMARY_PROMPT), std::string::npos) << run.output;
}

}  // namespace
