// An mbox and an MH folder as the program reads them: paged through a
// terminal, counted, and the mbox left exactly as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "tests/pty_session.h"
#include "tests/report_text.h"
#include "tests/temp_folder.h"

namespace {

// `count` messages, every third one read, whose subjects are their numbers.
std::string mboxOf(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    std::string s = std::to_string(n);
    text +=
        "From cron@mercury Mon Jan  4 06:00:00 2027\n"
        "Date: Mon, 4 Jan 2027 06:00:00 +0000\nFrom: Cron Daemon <root@mercury>\n"
        "Subject: =?utf-8?q?job_" +
        s + "_=E2=9C=93?=\n";
    if (n % 3 == 0) text += "Status: RO\n";
    text += "\nThe job's output: " + s + "\n\n>From quoted\n\n";
  }
  return text;
}

// Presses a key at every page prompt until the summary's; how many page
// prompts there were, -1 where the program stopped waiting for keys.
int keyAtEveryPagePrompt(PtySession& session) {
  int prompts = 0;
  for (int waits = 0; waits < scaled(500); ++waits) {
    session.drain(20);
    const std::string& screen = session.screen();
    if (screen.ends_with(SUMMARY_PROMPT)) return prompts;
    if (screen.ends_with(PAGE_PROMPT) &&
        count(screen, PAGE_PROMPT) > static_cast<std::size_t>(prompts)) {
      ++prompts;
      session.send(" ");
    }
  }
  return -1;
}

// The whole report of the program on `path` under a terminal, a key
// pressed at every prompt.
std::string pagedReport(const Launch& launch, int& pagePrompts) {
  PtySession session(launch);
  pagePrompts = keyAtEveryPagePrompt(session);
  session.send(" ");
  int status = -1;
  EXPECT_TRUE(session.waitExit(status, scaled(5000)));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return asReport(session.screen());
}

TEST(Mbox, ItsNewMessagesArePagedWithTheirFieldsDecoded) {
  TempFolder dir;
  std::filesystem::path mbox = dir.write("ann", mboxOf(30));
  int prompts = 0;
  std::string report = pagedReport(launchOf({mbox.string(), "ann", "mercury"}), prompts);
  EXPECT_GE(prompts, 1) << report;
  EXPECT_NE(
      report.find("1)\tDate:\t\tMon, 4 Jan 2027 06:00:00 +0000\n\tSubject:\tjob 1 \xe2\x9c\x93\n"
                  "\tFrom:\t\tCron Daemon <root@mercury>\n"),
      std::string::npos)
      << report;
  EXPECT_NE(report.find("20)\tDate:"), std::string::npos) << report;
  EXPECT_EQ(report.find("21)\tDate:"), std::string::npos) << report;
  EXPECT_EQ(report.find("\tSubject:\tjob 3 "), std::string::npos) << "a read message";
  EXPECT_NE(report.find("  20" + SUMMARY_PROMPT), std::string::npos) << report;
}

// Read as its owner, the mbox keeps its bytes and both its times, so that
// the shell's and the login's own check for new mail still see it as new.
TEST(Mbox, ItsBytesAndTimesAreAsTheyWere) {
  TempFolder dir;
  std::string text = mboxOf(5);
  std::filesystem::path mbox = dir.write("ann", text);
  // The access time before the change, as a delivery leaves it: a read
  // would move it even on a file system mounted "relatime".
  struct stat before {};
  ASSERT_EQ(stat(mbox.c_str(), &before), 0);
  timespec times[2] = {before.st_mtim, before.st_mtim};
  times[0].tv_sec -= 100;
  ASSERT_EQ(utimensat(AT_FDCWD, mbox.c_str(), times, 0), 0);
  ASSERT_EQ(stat(mbox.c_str(), &before), 0);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{mbox.string(), "ann", "mercury"},
        std::vector<std::string>{"--count", mbox.string()}}) {
    Detached run = runDetached(arguments);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.errors;
  }
  struct stat after {};
  ASSERT_EQ(stat(mbox.c_str(), &after), 0);
  EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
  EXPECT_EQ(after.st_atim.tv_nsec, before.st_atim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(readFile(mbox), text);
}

// An MH folder: the unseen sequence's messages in ascending number order,
// the profile's name for it taken from $MH.
TEST(MhFolder, ItsUnseenMessagesArePagedInNumberOrder) {
  TempFolder dir;
  std::filesystem::create_directory(dir.path() / "inbox");
  for (int n = 1; n <= 40; ++n) {
    dir.write("inbox/" + std::to_string(n),
              "From: Ann <ann@mercury>\nSubject: note " + std::to_string(n) + "\n\nbody\n");
  }
  dir.write("inbox/.mh_sequences", "cur: 1\nfresh: 2-31\n 39 40\nunseen: 35\n");
  dir.write("inbox/0042.CNM", "Subject:       not mail here\nX-\n");
  std::filesystem::path profile = dir.write("profile", "Unseen-Sequence: fresh\n");
  Launch launch = launchOf({(dir.path() / "inbox").string(), "ann", "mercury"});
  launch.environment = {"MH=" + profile.string()};
  int prompts = 0;
  std::string report = pagedReport(launch, prompts);
  EXPECT_GE(prompts, 1);
  EXPECT_NE(report.find("1)\tDate:\t\t\n\tSubject:\tnote 2\n"), std::string::npos) << report;
  EXPECT_NE(report.find("30)\tDate:\t\t\n\tSubject:\tnote 31\n"), std::string::npos) << report;
  EXPECT_NE(report.find("32)\tDate:\t\t\n\tSubject:\tnote 40\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("not mail here"), std::string::npos);
  EXPECT_EQ(report.find("\tSubject:\tnote 35\n"), std::string::npos) << "not in the sequence";
  EXPECT_NE(report.find("  32" + SUMMARY_PROMPT), std::string::npos) << report;
}

// A large mbox, whose bodies more threads scan, read confined: the same
// messages, the line beginning "From " inside every believed Content-Length
// passed over (each would be one more message).
TEST(Mbox, ALargeOneIsReadWhole) {
  TempFolder dir;
  std::string text;
  std::string paragraph;
  for (int line = 0; line < 160; ++line) paragraph += std::string(63, 'p') + "\n";
  for (int n = 1; n <= 1000; ++n) {
    std::string body = paragraph + (n % 2 == 0 ? "\nFrom a counted body\n\n" : "\n");
    text += "From cron@mercury Mon Jan  4 06:00:00 2027\nSubject: job " + std::to_string(n) + "\n" +
            (n % 4 == 0 ? "Status: RO\n" : "") +
            (n % 2 == 0 ? "Content-Length: " + std::to_string(body.size()) + "\n" : "") + "\n" +
            body;
  }
  ASSERT_GT(text.size(), std::size_t{8} << 20);
  std::filesystem::path mbox = dir.write("ann", text);
  Detached count = runDetached({"--count", mbox.string()});
  ASSERT_TRUE(count.finished);
  EXPECT_EQ(count.output, "750\n") << count.errors;
  Detached report = runDetached({"-c", "-d", "-f", mbox.string(), "ann", "mercury"});
  ASSERT_TRUE(report.finished);
  EXPECT_EQ(WEXITSTATUS(report.status), 0) << report.errors;
  std::string shown = asReport(report.output);
  EXPECT_NE(shown.find("750)\tSubject:\tjob 999\n"), std::string::npos);
  EXPECT_NE(shown.find("  750" + SUMMARY_PROMPT), std::string::npos);
}

// The count of both kinds: the number alone.
TEST(MboxAndMh, AreCounted) {
  TempFolder dir;
  std::filesystem::path mbox = dir.write("ann", mboxOf(7));
  std::filesystem::create_directory(dir.path() / "inbox");
  for (const char* n : {"1", "2", "3"}) dir.write(std::string("inbox/") + n, "Subject: x\n\n");
  dir.write("inbox/.mh_sequences", "unseen: 2-4\n");
  dir.write("empty", "");
  dir.write("notAnMbox", "\nFrom a\n\n");
  struct Case {
    std::string path;
    std::string count;
  } cases[] = {
      {mbox.string(), "5\n"},
      {(dir.path() / "inbox").string(), "2\n"},
      {(dir.path() / "empty").string(), "0\n"},
      {(dir.path() / "notAnMbox").string(), "0\n"},
  };
  for (const Case& c : cases) {
    Detached run = runDetached({"--count", c.path}, 10000, "", {"HOME=" + dir.str()});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.errors;
    EXPECT_EQ(run.output, c.count) << c.path;
    EXPECT_EQ(run.errors, "") << c.path;
  }
}

}  // namespace
