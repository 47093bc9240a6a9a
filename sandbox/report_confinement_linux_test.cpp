// The confinement of a process that shows a report a helper reads, tried in
// a forked child as code running inside it would: what it still needs works,
// and nothing may be opened, started, connected or signalled.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "sandbox/sandbox.h"
#include "tests/kernel_features.h"
#include "tests/temp_folder.h"

namespace {

// An attempt's place in the list is its only link to its result: the character at index i of the
// string `tryConfined` returns belongs to attempt i.
struct Attempt {
  const char* what;
  bool allowed;  // whether the confined process may still do it
  // Runs in the forked child after it confined itself, on that child's copy of whatever the lambda
  // captured. True means the call got through: the madvise attempt counts any error but ENOSYS as
  // success.
  std::function<bool()> succeeds;
};

// Runs every attempt in one confined child and returns, per attempt, whether
// it succeeded there: '1' or '0'.
std::string tryConfined(const std::vector<Attempt>& attempts) {
  int ends[2];
  if (pipe(ends) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    confineReportProcess();
    std::string results;
    // Results are sent only once every attempt has returned, so an attempt that ends or replaces
    // the child loses the results of them all.
    for (const Attempt& attempt : attempts) results += attempt.succeeds() ? '1' : '0';
    // `_exit` keeps the child from running the exit handlers and flushing the output buffers it
    // copied from the test.
    _exit(write(ends[1], results.data(), results.size()) == static_cast<ssize_t>(results.size())
              ? 0
              : 1);
  }
  // While the parent held this end too, a child that died without writing would leave the read
  // below waiting forever instead of giving 0.
  close(ends[1]);
  std::string results(attempts.size(), '?');
  ssize_t n = read(ends[0], results.data(), results.size());
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // This text has 21 characters against 17 attempts, so the caller's check of the length fails and
  // prints it.
  if (n != static_cast<ssize_t>(results.size())) return "the child ended early";
  return results;
}

TEST(ReportConfinement, OnlyWhatTheReportNeedsIsLeft) {
  if (landlockVersion() < 1 && !kernelHasSeccompFilters()) {
    GTEST_SKIP() << "this kernel has neither Landlock nor seccomp filters";
  }
  // The folder, pipe and terminal are set up before the fork, since the confined child can open
  // nothing and must inherit its descriptors.
  TempFolder folder;
  std::string file = folder.write("message.CNM", "Subject:       s\n");
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  // Taken before the fork: in the child, `getpid()` names the child itself, which it may signal.
  pid_t parent = getpid();
  // The order matters: the read takes the byte the write before it put in the pipe, and would
  // block without it, as the child holds the write end too.
  const std::vector<Attempt> attempts = {
      {"write to a descriptor it holds", true, [&] { return write(pipeEnds[1], "x", 1) == 1; }},
      {"read from a descriptor it holds", true,
       [&] {
         char c = 0;
         return read(pipeEnds[0], &c, 1) == 1 && c == 'x';
       }},
      {"read the terminal's modes", true,
       [&] {
         termios modes{};
         return tcgetattr(terminal, &modes) == 0;
       }},
      {"set the terminal's modes", true,
       [&] {
         termios modes{};
         return tcgetattr(terminal, &modes) == 0 && tcsetattr(terminal, TCSANOW, &modes) == 0;
       }},
      {"memory", true, [] { return std::malloc(1 << 20) != nullptr; }},
      {"a signal to itself", true,
       [] {
         // The default action of SIGUSR1 would end the child before it reports.
         signal(SIGUSR1, SIG_IGN);
         return kill(getpid(), SIGUSR1) == 0;
       }},
      {"open a message for reading", false, [&] { return open(file.c_str(), O_RDONLY) >= 0; }},
      {"open the folder", false, [&] { return open(folder.str().c_str(), O_RDONLY) >= 0; }},
      {"open /dev/null", false, [] { return open("/dev/null", O_RDWR) >= 0; }},
      {"look at a path", false,
       [&] {
         struct stat status {};
         return stat(folder.str().c_str(), &status) == 0;
       }},
      {"type into the terminal", false,
       [&] {
         char c = 'x';
         return ioctl(terminal, TIOCSTI, &c) == 0;
       }},
      {"a socket", false, [] { return socket(AF_UNIX, SOCK_STREAM, 0) >= 0; }},
      {"a process", false,
       [] {
         pid_t pid = fork();
         // Should the fork be allowed, the new process ends here rather than going on with the
         // remaining attempts.
         if (pid == 0) _exit(0);
         return pid > 0;
       }},
      {"a thread", false,
       [] {
         pthread_t thread{};
         if (pthread_create(
                 &thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr) != 0) {
           return false;
         }
         pthread_join(thread, nullptr);
         return true;
       }},
      // An address that is no page's: the kernel refuses it before it would
      // poison anything.
      {"advice that poisons a page", false,
       [] { return syscall(SYS_madvise, -1L, 4096, MADV_HWPOISON) == 0 || errno != ENOSYS; }},
      {"signal the test", false, [parent] { return kill(parent, 0) == 0; }},
      {"run a program", false,
       [] {
         // `execve` returns only on failure. If it were allowed, the new program would replace the
         // child and the test would fail on the missing results.
         char* none[] = {nullptr};
         return execve("/bin/true", none, none) == 0;
       }},
  };
  std::string results = tryConfined(attempts);
  ASSERT_EQ(results.size(), attempts.size()) << results;
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    EXPECT_EQ(results[i], attempts[i].allowed ? '1' : '0') << attempts[i].what;
  }
  for (int fd : {pipeEnds[0], pipeEnds[1], terminal, master}) close(fd);
}

}  // namespace
