#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "threads/helper_process.h"

namespace {

// Gone, or ended and waiting to be reaped by whoever took it over.
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream text;
  text << stat.rdbuf();
  std::string line = text.str();
  std::size_t after = line.rfind(')');
  return line.empty() || (after != std::string::npos && line.compare(after, 4, ") Z ") == 0);
}

// The kernel ends a helper as the process that started it ends, however
// that process ends and whatever the helper does: the starter needs no right
// to signal it, and leaves none behind.
TEST(HelperEnd, AHelperEndsWithTheProcessThatStartedIt) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  pid_t starter = fork();
  ASSERT_GE(starter, 0);
  if (starter == 0) {
    std::unique_ptr<HelperProcess> helper = HelperProcess::start([](int) {
      while (true) pause();
    });
    if (helper == nullptr) _exit(2);
    pid_t pid = helper->pid();
    if (write(ends[1], &pid, sizeof pid) != static_cast<ssize_t>(sizeof pid)) _exit(3);
    _exit(0);  // no destructor runs: nothing of the starter's own ends the helper
  }
  close(ends[1]);
  pid_t helper = 0;
  ASSERT_EQ(read(ends[0], &helper, sizeof helper), static_cast<ssize_t>(sizeof helper));
  close(ends[0]);
  int status = 0;
  waitpid(starter, &status, 0);
  // The pid read above says the starter did its part; its status is not
  // looked at, since under valgrind a forked child's exit reports the leaks
  // of the threads earlier tests left stuck, and changes it.
  ASSERT_TRUE(WIFEXITED(status));
  for (int tries = 0; tries < 1000 && !ended(helper); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(ended(helper)) << "the helper outlived the process that started it";
}

}  // namespace
