// A thread that watches another thread's file-system calls and ends the check
// when one has not returned within the deadline. It only sleeps: it wakes
// when the call in progress could be due, or once a deadline when none is.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "deadline/call_record.h"
#include "threads/reader_thread.h"

// The default deadline: five seconds without an answer.
constexpr std::chrono::milliseconds DEFAULT_DEADLINE{5000};

struct WatchPlan {
  SteadyClock::duration deadline = DEFAULT_DEADLINE;
  ThreadStarter startThread;
  // Gives the watching thread the confinement the process takes; may be empty.
  std::function<void()> confineThread = nullptr;
};

class FolderWatch {
 public:
  // Records the calls the calling thread makes while this object lives; the
  // watching thread starts with `startWatching`, or when the folder says a
  // call may reach beyond its file system. `expire` runs on the watching
  // thread with the call that did not return; it must end the process.
  // Without a thread to watch from, nothing is watched.
  FolderWatch(WatchPlan plan, std::function<void(const StuckCall&)> expire);
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  // Lets the watching thread go without waiting for it.
  ~FolderWatch();

  // Starts the watching thread, unless it runs already (or could not start).
  // One started after the process confined itself inherits the confinement.
  void startWatching();
  // The process is about to confine itself: the watching thread, if it exists
  // already, takes the same confinement. Returns once it has.
  void confineWatchingThread();

 private:
  struct Shared;

  ThreadStarter startThread_;
  bool startAsked_ = false;
  std::shared_ptr<Shared> shared_;
  CallRecord::Use use_;
};

// Run on the watching thread once it has taken a call over: from then on the
// signals that end the program (restoring the terminal first) reach it, and
// not the thread stuck in the call. The result is made on the watched thread.
std::function<void()> signalsToWatcher();
