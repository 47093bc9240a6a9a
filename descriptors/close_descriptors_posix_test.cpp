#include "descriptors/close_descriptors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

bool isOpen(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

// In a child, so that the test binary keeps what it holds: of a dozen open
// descriptors only those kept stay, however the kept ones are given, and the
// standard three stay as they were. The child's verdict comes back as one
// byte on its standard output, a pipe, which stays open as a standard stream:
// its exit status would not do, since under valgrind a forked child's exit
// reports the leaks of the threads earlier tests left stuck, and changes it.
TEST(CloseDescriptors, EveryDescriptorButTheKeptAndTheStandardOnesIsClosed) {
  int verdict[2];
  ASSERT_EQ(pipe(verdict), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (dup2(verdict[1], 1) != 1) _exit(2);
    close(verdict[0]);
    close(verdict[1]);
    auto finish = [](int code) {
      const unsigned char byte = static_cast<unsigned char>(code);
      (void)!write(1, &byte, 1);
      _exit(0);
    };
    // CI may run the tests without standard input.
    bool standardOpen[3] = {isOpen(0), isOpen(1), isOpen(2)};
    std::vector<int> opened;
    for (int i = 0; i < 12; ++i) opened.push_back(open("/dev/null", O_RDONLY));
    for (int fd : opened) {
      if (fd < 0) finish(10);
    }
    // Out of order, twice, with a standard stream and none among them.
    const int keep[] = {opened[9], -1, opened[2], 1, opened[9], opened[3]};
    closeDescriptorsExcept(keep);
    for (int fd = 0; fd <= 2; ++fd) {
      if (isOpen(fd) != standardOpen[fd]) finish(11);
    }
    for (std::size_t i = 0; i < opened.size(); ++i) {
      bool kept = i == 2 || i == 3 || i == 9;
      if (isOpen(opened[i]) != kept) finish(20 + static_cast<int>(i));
    }
    // Nothing kept: only the standard three are left.
    closeDescriptorsExcept({});
    for (int fd : opened) {
      if (isOpen(fd)) finish(40);
    }
    finish(0);
  }
  close(verdict[1]);
  unsigned char code = 255;
  EXPECT_EQ(read(verdict[0], &code, 1), 1) << "the child gave no verdict";
  close(verdict[0]);
  EXPECT_EQ(code, 0) << "10: open failed; 11: a standard stream changed; 20+i: descriptor i "
                        "wrongly kept or closed; 40: left open with nothing kept";
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
}

}  // namespace
