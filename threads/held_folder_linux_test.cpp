#include "threads/held_folder.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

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

}  // namespace
