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

#include "threads/process_table.h"
#include "threads/socket_owner.h"

namespace {

const std::string KEY = "/var/mail/held_folder_linux_test";

std::string uniqueKey(const std::string& what) {
  return KEY + "/" + what + "-" + std::to_string(getpid());
}

std::string nameOf(int fd) {
  sockaddr_un address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  return std::string(address.sun_path + 1, length - offsetof(sockaddr_un, sun_path) - 1);
}

// A process that holds the folder's first name, listening with its queue
// full, as `uid`: what anybody can make of a name.
[[noreturn]] void holdWithAFullQueue(const std::string& key, uid_t uid, int ready) {
  FolderMark mark = markFolder(key);
  if (mark.descriptor < 0) _exit(2);
  sockaddr_un address{};
  socklen_t length = sizeof address;
  if (getsockname(mark.descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) _exit(2);
  close(mark.descriptor);
  if (uid != getuid() && setuid(uid) != 0) _exit(3);
  int held = socket(AF_UNIX, SOCK_STREAM, 0);
  int filler = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (bind(held, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(held, 0) != 0) {
    _exit(4);
  }
  // Until the queue takes no more.
  while (connect(filler, reinterpret_cast<sockaddr*>(&address), length) == 0) {
    filler = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  }
  char byte = 1;
  if (write(ready, &byte, 1) != 1) _exit(5);
  pause();
  _exit(0);
}

// A full queue says nothing of who holds the name: the folder is read, and
// the helper to come gets a mark of its own under the next name.
TEST(HeldFolder, AFullQueueIsNoEvidence) {
  std::vector<uid_t> holders = {getuid()};
  if (getuid() == 0) holders.push_back(65534);  // another user, where the test can play one
  for (uid_t holder : holders) {
    SCOPED_TRACE(holder);
    std::string key = uniqueKey("full-" + std::to_string(holder));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) holdWithAFullQueue(key, holder, ends[1]);
    close(ends[1]);
    char byte = 0;
    ASSERT_EQ(read(ends[0], &byte, 1), 1) << "the holder could not take the name";
    close(ends[0]);
    FolderMark mark = markFolder(key);
    EXPECT_FALSE(mark.held);
    EXPECT_GE(mark.descriptor, 0) << "no mark for the next helper";
    std::string name = nameOf(mark.descriptor);
    EXPECT_TRUE(name.ends_with("-1")) << name;
    if (mark.descriptor >= 0) close(mark.descriptor);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

// A helper that marked the folder and whose first thread has ended while
// another stays, without anything that ends it. `unmarked`: it took its
// mark away first, as a helper does once its last call has returned, while
// a copy of the mark's descriptor stays (as in a reader's own table).
[[noreturn]] void endWithAThreadLeft(const std::string& key, bool unmarked, int ready) {
  FolderMark mark = markFolder(key);
  if (mark.descriptor < 0) _exit(2);
  if (dup(mark.descriptor) < 0) _exit(3);
  if (unmarked) unmarkFolderRead(mark.descriptor);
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

// A first thread that has ended is no sign that the kernel ends the rest: a
// bare zombie leader does not hold the folder, whether its mark was taken
// away or not; nor does this user's process that reads the folder now.
TEST(HeldFolder, AZombieLeaderOrALiveHolderIsNotHeld) {
  for (bool unmarked : {false, true}) {
    SCOPED_TRACE(unmarked ? "taken away" : "left");
    std::string key = uniqueKey(unmarked ? "zombie-u" : "zombie-l");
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
    std::optional<std::vector<BoundSocket>> bound = boundSocketsNamed("tarnic-");
    ASSERT_TRUE(bound) << "the kernel does not say who holds a socket";
    FolderMark mark = markFolder(key);
    EXPECT_FALSE(mark.held);
    EXPECT_GE(mark.descriptor, 0);
    if (mark.descriptor >= 0) close(mark.descriptor);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

// The socket table names a mark's owner and inode, and says when it was
// taken away; the process table finds who holds it.
TEST(HeldFolder, TheKernelSaysWhoHoldsAMark) {
  std::string key = uniqueKey("table");
  FolderMark mark = markFolder(key);
  ASSERT_GE(mark.descriptor, 0);
  std::string name = nameOf(mark.descriptor);
  auto find = [&]() -> std::optional<BoundSocket> {
    std::optional<std::vector<BoundSocket>> bound = boundSocketsNamed(name);
    if (!bound) return std::nullopt;
    for (const BoundSocket& socket : *bound) {
      if (socket.name == name) return socket;
    }
    return std::nullopt;
  };
  std::optional<BoundSocket> socket = find();
  ASSERT_TRUE(socket);
  EXPECT_EQ(socket->owner, getuid());
  EXPECT_FALSE(socket->shutDown);
  std::vector<pid_t> holders = processesHolding(socket->inode);
  EXPECT_EQ(holders, std::vector<pid_t>{getpid()});
  EXPECT_FALSE(killPending(getpid()));
  // This process holds it and is not ending: the folder is not held, and
  // the next helper takes the next name.
  FolderMark again = markFolder(key);
  EXPECT_FALSE(again.held);
  EXPECT_TRUE(nameOf(again.descriptor).ends_with("-1")) << nameOf(again.descriptor);
  close(again.descriptor);
  int copy = dup(mark.descriptor);
  unmarkFolderRead(mark.descriptor);
  socket = find();
  ASSERT_TRUE(socket) << "a copy still holds it";
  EXPECT_TRUE(socket->shutDown);
  close(copy);
  EXPECT_FALSE(find());
}

struct PendingCase {
  const char* what;
  std::string status;
  bool killPending;
};

const PendingCase PENDING_CASES[] = {
    {"nothing pending", "Name:\tx\nSigPnd:\t0000000000000000\nShdPnd:\t0000000000000000\n", false},
    {"SIGKILL for the thread", "Name:\tx\nSigPnd:\t0000000000000100\nShdPnd:\t0000000000000000\n",
     true},
    {"SIGKILL for the process", "Name:\tx\nSigPnd:\t0000000000000000\nShdPnd:\t0000000000000100\n",
     true},
    {"SIGTERM and SIGUSR1 only", "Name:\tx\nSigPnd:\t0000000000004200\nShdPnd:\t0000000000004200\n",
     false},
    {"SIGKILL blocked is still SIGKILL",
     "Name:\tx\nSigPnd:\t0000000000000100\nSigBlk:\t0000000000000100\n", true},
    {"SIGKILL only caught or ignored",
     "Name:\tx\nSigPnd:\t0000000000000000\nSigIgn:\t0000000000000100\nSigCgt:\t0000000000000100\n",
     false},
    {"a zombie", "Name:\tx\nState:\tZ (zombie)\nSigPnd:\t0000000000000000\n", false},
    {"no status", "", false},
};

TEST(HeldFolder, OnlyAPendingKillCountsAsEnding) {
  for (const PendingCase& c : PENDING_CASES) {
    EXPECT_EQ(killPendingIn(c.status), c.killPending) << c.what;
  }
}

}  // namespace
