#include "threads/held_folder.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

const std::string KEY = "/var/mail/held_folder_linux_test";

// The name a mark of `uid` has: listening on it, with its queue filled, is
// what an ended helper that never takes connections looks like.
void holdFullQueue(uid_t uid, int ready) {
  int fd = markFolderRead(KEY);  // named after this process's user
  if (fd < 0) _exit(2);
  sockaddr_un address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) _exit(2);
  close(fd);
  // The same name taken again, after this process has become `uid`.
  if (setuid(uid) != 0) _exit(3);
  int mark = socket(AF_UNIX, SOCK_STREAM, 0);
  int filler = socket(AF_UNIX, SOCK_STREAM, 0);
  if (bind(mark, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(mark, 0) != 0 ||
      connect(filler, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    _exit(4);
  }
  char byte = 1;
  if (write(ready, &byte, 1) != 1) _exit(5);
  pause();
  _exit(0);
}

// A full queue is believed only where the kernel says the listener is of this
// user: anybody can take an abstract name first.
TEST(HeldFolder, AFullQueueCountsOnlyWhenItIsThisUsersOwn) {
  if (getuid() != 0) GTEST_SKIP() << "playing another user takes root";
  for (uid_t holder : {getuid(), static_cast<uid_t>(65534)}) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) holdFullQueue(holder, ends[1]);
    close(ends[1]);
    char byte = 0;
    ASSERT_EQ(read(ends[0], &byte, 1), 1) << "the holder could not take the name";
    close(ends[0]);
    EXPECT_EQ(endedHelperStillHolds(KEY), holder == getuid()) << holder;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

// A helper that marked the folder and whose first thread has ended while
// another stays, as when the process was told to end and one thread is stuck
// in a call. `unmarked`: it took its mark away first, as a helper does once
// its last call has returned, while a copy of the mark's descriptor stays
// (as in a reader's own descriptor table).
[[noreturn]] void endWithAThreadLeft(const std::string& key, bool unmarked, int ready) {
  int mark = markFolderRead(key);
  if (mark < 0) _exit(2);
  if (dup(mark) < 0) _exit(3);
  if (unmarked) unmarkFolderRead(mark);
  pthread_t stays{};
  if (pthread_create(
          &stays, nullptr,
          [](void*) -> void* {
            while (true) pause();
          },
          nullptr) != 0) {
    _exit(4);
  }
  char byte = 1;
  if (write(ready, &byte, 1) != 1) _exit(5);
  // This thread alone ends, with no unwinding through the test's frames.
  syscall(SYS_exit, 0);
  _exit(6);
}

bool leaderEnded(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::stringstream text;
  text << status.rdbuf();
  return text.str().find("\nState:\tZ") != std::string::npos;
}

// A mark taken away is not believed, whatever still holds its descriptor;
// one left by a helper that is ending is.
TEST(HeldFolder, OnlyAMarkLeftByAnEndingHelperCounts) {
  for (bool unmarked : {false, true}) {
    SCOPED_TRACE(unmarked ? "taken away" : "left");
    std::string key = KEY + "/ending-" + std::to_string(getpid()) + (unmarked ? "-u" : "-l");
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) endWithAThreadLeft(key, unmarked, ends[1]);
    close(ends[1]);
    char byte = 0;
    ASSERT_EQ(read(ends[0], &byte, 1), 1) << "the helper could not mark the folder";
    close(ends[0]);
    for (int tries = 0; tries < 500 && !leaderEnded(pid); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(leaderEnded(pid));
    EXPECT_EQ(endedHelperStillHolds(key), !unmarked);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

}  // namespace
