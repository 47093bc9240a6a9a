// Where the report goes without a terminal, and outputs that fail, close or
// block: the whole report, or an end with status 1 that says why.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/pty_session.h"
#include "tests/report_text.h"
#include "tests/temp_folder.h"

namespace {

// The report must be the opening and then a summary counting 0 messages, with nothing between or
// after. The expected summary is cut off the end and the rest is matched against `OPENING`.
TEST(NoTerminal, AnEmptyFolderRunsToTheEndWithoutWaiting) {
  TempFolder folder;
  Detached run = runDetached({folder.str(), "ann", "mercury"});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  std::string summary = "  0" + SUMMARY_PROMPT + "\n\n";
  // The sizes are unsigned, so a shorter output would wrap the subtraction below to a huge number
  // and make `substr(split)` throw.
  ASSERT_GT(run.output.size(), summary.size());
  std::size_t split = run.output.size() - summary.size();
  EXPECT_TRUE(std::regex_match(run.output.substr(0, split), OPENING)) << run.output;
  EXPECT_EQ(run.output.substr(split), summary);
  EXPECT_EQ(run.errors, "");
}

TEST(NoTerminal, HideWithNoMailWritesNothing) {
  TempFolder folder;
  // An empty folder, a path that does not exist and one that is no directory must all look alike
  // under `-h`: status 0 and both streams empty.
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
  // This device opens normally and fails each write with ENOSPC, so `runDetached` can open it and
  // the error reaches the program only when it writes.
  if (!std::filesystem::exists("/dev/full"))
    GTEST_SKIP() << "no /dev/full to stand for a full disk";
  TempFolder folder;
  folder.message("a.CNM", "d", "s", "f");
  Detached run = runDetached({folder.str(), "ann", "mercury"}, 10000, "/dev/full");
  ASSERT_TRUE(run.finished);
  EXPECT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 1);
  EXPECT_NE(run.errors.find("No space left on device"), std::string::npos) << run.errors;
}

// Writing to a pipe without a reader raises SIGPIPE, which kills by default. Where the signal is
// ignored, the write fails with EPIPE instead and the program has to end itself with status 1.
TEST(Output, AClosedPipeEndsTheProgram) {
  TempFolder folder;
  folder.numbered(50);
  for (bool ignoringPipe : {false, true}) {
    int pipeEnds[2];
    makePipe(pipeEnds);
    // Closed before the fork, so that neither process holds a read end. With one still open, the
    // writes would go into the pipe's buffer and succeed.
    close(pipeEnds[0]);
    pid_t pid = startDetached({folder.str(), "ann", "mercury"}, {pipeEnds[1], -1}, {},
                              ignoringPipe ? std::vector<int>{SIGPIPE} : std::vector<int>{});
    close(pipeEnds[1]);
    int status = 0;
    pid_t done = 0;
    // At scale 1 this is 500 tries of 10 ms, about five seconds; `scaled` stretches the number of
    // tries, not the pause.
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

// Without the login time, which may differ by a second between two runs.
std::string withoutLoginTime(const std::string& report) {
  // Cuts from the label up to, but not including, the line end: "Login time - 10:15\nrest" becomes
  // "\nrest". A report with the label must have a line end after it, or the second `substr`
  // throws.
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
  makePipe(ends);
  // The flag belongs to the open file description, so it survives the fork and the `dup2` onto the
  // program's standard output. The read end has a description of its own and still blocks.
  fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  // A file takes the errors without a reader, so the loop below has a single pipe to follow.
  int errorFile = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_t pid = startDetached(arguments, {ends[1], errorFile});
  close(errorFile);
  // While this process keeps a write end open, the read loop can never see end of file.
  close(ends[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(lateMs));
  Detached result;
  char buffer[65536];
  // Only 0 means that the writer has closed its end. An interrupted read is tried again; another
  // error stops the loop with what has been collected.
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(ends[0]);
  waitpid(pid, &result.status, 0);
  result.finished = true;
  result.errors = readReport(errors);
  return result;
}

TEST(Output, ANonBlockingPipeWithALateReaderGetsTheWholeReport) {
  TempFolder folder;
  TempFolder outputs;
  for (int i = 0; i < 2000; ++i) {
    folder.message(std::to_string(i) + ".CNM", "Mon, 21 Dec 2026 13:45:00 +0100",
                   "Subject long enough to fill the pipe " + std::string(60, 's'),
                   "Sender <sender@mercury.example>");
  }
  std::vector<std::string> arguments{"-c", folder.str(), "ann", "mercury"};
  // The same report through an ordinary blocking pipe, read at once, is the reference for the late
  // run.
  Detached blocking = runDetached(arguments, 30000);
  ASSERT_TRUE(blocking.finished);
  ASSERT_EQ(WEXITSTATUS(blocking.status), 0);
  ASSERT_GT(blocking.output.size(), 256u * 1024) << "the report must overfill the pipe";

  Detached late = runIntoNonBlockingPipe(arguments, 1000, outputs.path() / "errors");
  EXPECT_TRUE(WIFEXITED(late.status));
  EXPECT_EQ(WEXITSTATUS(late.status), 0);
  EXPECT_EQ(late.errors, "");
  EXPECT_EQ(late.output.size(), blocking.output.size());
  // Comparing inside `EXPECT_TRUE` keeps a mismatch from printing two reports of more than 256 KiB
  // each.
  EXPECT_TRUE(withoutLoginTime(late.output) == withoutLoginTime(blocking.output))
      << "the reports differ";
}

TEST(Output, ANonBlockingTerminalHeldByCtrlSGetsTheWholeReportAfterCtrlQ) {
  TempFolder folder;
  const int total = 2000;
  folder.numbered(total);
  Launch launch = launchOf({"-c", folder.str(), "ann", "mercury"});
  launch.nonBlockingTerminal = true;
  PtySession session(launch);
  session.send("\x13");  // Ctrl-S: the terminal takes no more output
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Being held must neither end the program nor count as a failed write.
  EXPECT_TRUE(session.running());
  session.send("\x11");  // Ctrl-Q
  ASSERT_TRUE(session.waitFor(SUMMARY_PROMPT, 20000)) << session.screen().substr(0, 2000);
  EXPECT_NE(session.screen().find("  " + std::to_string(total) + SUMMARY_PROMPT),
            std::string::npos);
  // Each message has one such line, so 2000 of them mean that none was lost or written twice
  // around the stop. `PtySession` drops the terminal's carriage returns, hence the plain "\n".
  EXPECT_EQ(count(session.screen(), "\tFrom:\t\tf\n"), static_cast<std::size_t>(total));
  session.send(" ");
  int status = 0;
  ASSERT_TRUE(session.waitExit(status));
  // On Linux a process killed by a signal also gives 0 from `WEXITSTATUS`, so this check is what
  // rules out a crash.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(session.screen().find("cannot write"), std::string::npos);
}

TEST(Output, AFullDiskEndsTheCheckAtOnceThoughKeysComeFromTheTerminal) {
  if (!std::filesystem::exists("/dev/full"))
    GTEST_SKIP() << "no /dev/full to stand for a full disk";
  for (int messages : {1, 2000}) {
    TempFolder folder;
    folder.numbered(messages);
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
      if (errorsClosed) {
        // `open` hands out the lowest free number. A terminal opened while 2 is free would become
        // standard error, and the message would show up here.
        EXPECT_EQ(session.screen().find("tarnic:"), std::string::npos) << session.screen();
      } else {
        EXPECT_EQ(count(session.screen(), error), 1u) << session.screen();
      }
      // The program must not leave the terminal in its key-wait modes, even when it ends on an
      // error.
      EXPECT_TRUE(echoOn(session));
    }
  }
}

}  // namespace
