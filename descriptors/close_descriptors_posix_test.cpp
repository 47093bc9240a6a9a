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
// standard three stay as they were. The child's exit status says what went wrong.
TEST(CloseDescriptors, EveryDescriptorButTheKeptAndTheStandardOnesIsClosed) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // CI may run the tests without standard input.
    bool standardOpen[3] = {isOpen(0), isOpen(1), isOpen(2)};
    std::vector<int> opened;
    for (int i = 0; i < 12; ++i) opened.push_back(open("/dev/null", O_RDONLY));
    for (int fd : opened) {
      if (fd < 0) _exit(10);
    }
    // Out of order, twice, with a standard stream and none among them.
    const int keep[] = {opened[9], -1, opened[2], 1, opened[9], opened[3]};
    closeDescriptorsExcept(keep);
    for (int fd = 0; fd <= 2; ++fd) {
      if (isOpen(fd) != standardOpen[fd]) _exit(11);
    }
    for (std::size_t i = 0; i < opened.size(); ++i) {
      bool kept = i == 2 || i == 3 || i == 9;
      if (isOpen(opened[i]) != kept) _exit(20 + static_cast<int>(i));
    }
    // Nothing kept: only the standard three are left.
    closeDescriptorsExcept({});
    for (int fd : opened) {
      if (isOpen(fd)) _exit(40);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
