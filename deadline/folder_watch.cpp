/*
 * Runs a second thread that looks at the watched thread's call record and, when a call is overdue,
 * moves signals to itself and calls expire. The two threads meet in Shared: the call's start is
 * claimed through an atomic, while ended and the confinement flags change under the mutex. The
 * object belongs on the watched thread, since constructing it makes the record current there.
 */
#include "deadline/folder_watch.h"

#include <condition_variable>
#include <mutex>

// What the watched and the watching thread share. It lives as long as its
// last user, so that the watching thread may outlive the check.
struct FolderWatch::Shared {
  SteadyClock::duration deadline;
  std::function<void()> confineThread;
  std::function<void(const StuckCall&)> expire;
  std::function<void()> takeSignals;
  CallRecord record;
  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;
  bool confineAsked = false;
  bool confined = false;

  void watch() {
    std::unique_lock lock(mutex);
    while (!ended) {
      if (confineAsked && !confined) {
        if (confineThread) confineThread();
        confined = true;
        changed.notify_all();
      }
      SteadyClock::time_point checkAgain;
      if (std::optional<StuckCall> stuck = record.takeOverIfDue(deadline, checkAgain)) {
        lock.unlock();
        takeSignals();
        expire(*stuck);
        return;
      }
      // An early wake-up is harmless, as the loop looks again. With a deadline of 5 s, a look at 0
      // s that finds no call sleeps until 5 s; a call begun at 2 s then moves the next look to 7
      // s.
      changed.wait_until(lock, checkAgain);
    }
  }
};

FolderWatch::FolderWatch(WatchPlan plan, std::function<void(const StuckCall&)> expire)
    : startThread_(std::move(plan.startThread)),
      shared_(std::make_shared<Shared>()),
      use_(shared_->record) {
  shared_->deadline = plan.deadline;
  shared_->confineThread = std::move(plan.confineThread);
  shared_->expire = std::move(expire);
  shared_->record.onReachingElsewhere(
      [](void* watch) { static_cast<FolderWatch*>(watch)->startWatching(); }, this);
}

void FolderWatch::startWatching() {
  if (startAsked_) return;
  startAsked_ = true;
  shared_->record.startTiming();
  shared_->takeSignals = signalsToWatcher();
  std::shared_ptr<Shared> shared = shared_;
  if (!startThread_ || !startThread_([shared] { shared->watch(); })) {
    std::lock_guard lock(shared_->mutex);
    // With no watcher running, this keeps confineWatchingThread from waiting for a confined flag
    // that nothing would set.
    shared_->ended = true;
  }
}

FolderWatch::~FolderWatch() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->ended = true;
  }
  shared_->changed.notify_all();
}

void FolderWatch::confineWatchingThread() {
  if (!startAsked_) return;
  std::unique_lock lock(shared_->mutex);
  if (shared_->ended) return;
  shared_->confineAsked = true;
  shared_->changed.notify_all();
  shared_->changed.wait(lock, [this] { return shared_->confined; });
}
