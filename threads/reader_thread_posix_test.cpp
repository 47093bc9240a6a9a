/*
 * Checks that a background thread starts with signals blocked while its starter's mask stays as it
 * was.
 */
#include "readahead/read_ahead.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <future>

namespace {

// The signals whose handlers put the terminal back, and the stop signals.
const int TERMINAL_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};

// With no new set given, pthread_sigmask changes nothing and only reports the calling thread's
// mask.
sigset_t currentMask() {
  sigset_t mask;
  sigemptyset(&mask);
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return mask;
}

TEST(ReaderThread, BlocksEverySignalAndLeavesTheCallersMaskAlone) {
  sigset_t before = currentMask();
  std::promise<sigset_t> inReader;
  std::future<sigset_t> readerMask = inReader.get_future();
  ASSERT_TRUE(startBackgroundThread([&inReader] { inReader.set_value(currentMask()); }));
  // Waits until the thread has handed over its mask.
  sigset_t reader = readerMask.get();
  sigset_t after = currentMask();
  for (int signal : TERMINAL_SIGNALS) {
    EXPECT_TRUE(sigismember(&reader, signal)) << signal;
    EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal)) << signal;
  }
  // Neither is in the list above: the block reaches beyond the terminal's signals.
  EXPECT_TRUE(sigismember(&reader, SIGUSR1));
  EXPECT_TRUE(sigismember(&reader, SIGPIPE));
}

}  // namespace
