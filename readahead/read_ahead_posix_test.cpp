// The read-ahead over a real folder on POSIX.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "mailfolder/mail_folder.h"
#include "readahead/read_ahead.h"
#include "tests/temp_folder.h"
#include "tests/test_doubles.h"

namespace {

constexpr auto WATCHDOG = std::chrono::seconds(30);

// Readers that end after the check still hold the folder. However long they
// hold it, and in whichever descriptor table, the folder's descriptor is
// closed for the check's thread once they and the check have let go.
TEST(ReadAhead, TheFolderIsClosedForTheCheckWhenReadersLetGoLast) {
  TempFolder folder;
  folder.numbered(40);
  std::shared_ptr<MailFolder> mail = openMailFolder(folder.str());
  ASSERT_NE(mail, nullptr);
  int descriptor = mail->descriptor();
  ASSERT_GE(descriptor, 0);

  struct Held {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int running = 0;
  };
  auto held = std::make_shared<Held>();
  ReadAheadPlan plan = forcedReaders(3, 8);
  plan.startThread = [held](std::function<void()> work) {
    {
      std::lock_guard lock(held->mutex);
      ++held->running;
    }
    return startBackgroundThread([held, work = std::move(work)]() mutable {
      work();
      // Still holding the folder, as a reader slow to end does.
      std::unique_lock lock(held->mutex);
      held->changed.wait(lock, [&] { return held->released; });
      work = nullptr;
      --held->running;
      held->changed.notify_all();
    });
  };
  {
    ReadAhead messages(std::move(mail), plan);
    MessageSummary summary;
    int taken = 0;
    while (messages.next(summary)) ++taken;
    EXPECT_EQ(taken, 40);
    EXPECT_GT(messages.readersStarted(), 0u);
  }
  {
    std::unique_lock lock(held->mutex);
    held->released = true;
    held->changed.notify_all();
    ASSERT_TRUE(held->changed.wait_for(lock, WATCHDOG, [&] { return held->running == 0; }));
  }
  errno = 0;
  EXPECT_EQ(fcntl(descriptor, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
