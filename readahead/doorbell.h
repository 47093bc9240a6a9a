// Where a thread sleeps until another has published what it waits for. The
// publisher pays for the bell only while someone sleeps at it: the mutex and
// condition variable are touched by sleepers and their wakers, never on the
// way of a thread that finds its work ready.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class Doorbell {
 public:
  // Sleeps until `ready()` holds; `ready` reads what the publisher stores
  // before it rings (with sequentially consistent atomics).
  template <typename Ready>
  void wait(Ready ready) {
    sleepers_.fetch_add(1);
    {
      std::unique_lock lock(mutex_);
      bell_.wait(lock, ready);
    }
    sleepers_.fetch_sub(1);
  }

  // The same, giving up at `deadline`; returns what `ready()` last said.
  template <typename Ready>
  bool waitUntil(Ready ready, std::chrono::steady_clock::time_point deadline) {
    sleepers_.fetch_add(1);
    bool done = false;
    {
      std::unique_lock lock(mutex_);
      done = bell_.wait_until(lock, deadline, ready);
    }
    sleepers_.fetch_sub(1);
    return done;
  }

  // After publishing: wakes one sleeper, or every one; nothing when none sleeps.
  void ringOne() {
    if (!anyoneSleeping()) return;
    { std::lock_guard lock(mutex_); }  // a sleeper is either past its check or on the bell
    bell_.notify_one();
  }
  void ringAll() {
    if (!anyoneSleeping()) return;
    { std::lock_guard lock(mutex_); }
    bell_.notify_all();
  }

  bool anyoneSleeping() const { return sleepers_.load() > 0; }

 private:
  std::atomic<unsigned> sleepers_{0};
  std::mutex mutex_;
  std::condition_variable bell_;
};
