#include "readahead/read_ahead.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A reader, once woken, goes on while there is work: one is woken for every
// few messages listed.
constexpr std::size_t MESSAGES_PER_WAKE = 4;

// A file that cannot be opened still gets an entry, with empty values.
void readMessage(MailFolder& folder, const std::string& name, MessageSummary& summary) {
  if (auto file = folder.openMessage(name)) {
    readMessageHeaders(*file, summary);
  } else {
    summary = MessageSummary{};
  }
}

}  // namespace

// What the readers share with the caller. It lives as long as its last user,
// so that a reader stuck in a read may outlive the check.
//
// Messages are numbered from 0 in the folder's order; message n sits in slot
// n % size. The caller owns the free slots [listed, taken + size) and writes
// names there; a reader owns a slot from its claim until `done`; the caller
// takes a done slot. The counters and `done` change under `mutex` only.
struct ReadAhead::Window {
  struct Slot {
    std::string name;
    MessageSummary summary;
    bool done = false;
    CallRecord calls;  // the reader's file-system call in progress
  };

  Window(std::shared_ptr<MailFolder> from, std::size_t size)
      : folder(std::move(from)), slots(std::max<std::size_t>(size, 1)) {}

  Slot& slot(std::size_t n) { return slots[n % slots.size()]; }

  // A reader's life: claim the next listed message, read it, hand it over;
  // until the check lets go.
  void serve() {
    std::unique_lock lock(mutex);
    while (true) {
      ++idle;
      work.wait(lock, [this] { return closed || claimed < listed; });
      --idle;
      if (closed) return;
      std::size_t n = claimed++;
      Slot& claim = slot(n);
      lock.unlock();
      {
        CallRecord::Use use(claim.calls);
        readMessage(*folder, claim.name, claim.summary);
      }
      lock.lock();
      claim.done = true;
      if (awaiting && taken == n) finished.notify_one();
    }
  }

  // Waits until a reader has read `slot`; false when it gave up on a call
  // that has not returned within `deadline`. Only time inside one call
  // counts: a slow folder whose every call returns in time is waited for as
  // long as it takes.
  bool waitFor(Slot& slot, std::unique_lock<std::mutex>& lock,
               std::optional<SteadyClock::duration> deadline, std::optional<StuckCall>& stuck) {
    if (!deadline) {
      finished.wait(lock, [&slot] { return slot.done; });
      return true;
    }
    while (!slot.done) {
      SteadyClock::time_point checkAgain;
      stuck = slot.calls.takeOverIfDue(*deadline, checkAgain);
      if (stuck) return false;
      finished.wait_until(lock, checkAgain);
    }
    return true;
  }

  std::shared_ptr<MailFolder> folder;
  std::vector<Slot> slots;
  std::mutex mutex;
  std::condition_variable work;      // for readers: a message was listed, or the check let go
  std::condition_variable finished;  // for the caller: the message it waits for is read
  std::size_t listed = 0;
  std::size_t claimed = 0;
  std::size_t taken = 0;
  std::size_t idle = 0;   // readers waiting for work
  bool awaiting = false;  // the caller waits for message `taken`
  bool closed = false;
  bool listingEnded = false;  // the caller's own
};

ReadAhead::ReadAhead(std::shared_ptr<MailFolder> folder, ReadAheadPlan plan)
    : window_(std::make_shared<Window>(std::move(folder), plan.window)), plan_(std::move(plan)) {}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(window_->mutex);
    window_->closed = true;
  }
  window_->work.notify_all();
}

// Lists names into the free slots, as far as the window goes or the folder
// has more. Unless nothing is left to hand out, it waits until a quarter of
// the window is free: a sleeping reader is woken for several messages, not
// for each one. Only this thread lists, so it reads `listed` and `taken`
// without the lock.
void ReadAhead::list() {
  Window& w = *window_;
  std::size_t size = w.slots.size();
  std::size_t waiting = w.listed - w.taken;
  if (w.listingEnded || (waiting > 0 && size - waiting < std::max<std::size_t>(size / 4, 1))) {
    return;
  }
  std::size_t end = w.listed;
  while (end - w.taken < size) {
    if (w.folder == nullptr || !w.folder->nextMessage(w.slot(end).name)) {
      w.listingEnded = true;
      break;
    }
    ++end;
  }
  if (end == w.listed) return;
  std::size_t wake = 0;
  {
    std::lock_guard lock(w.mutex);
    wake = std::min(w.idle, (end - w.listed + MESSAGES_PER_WAKE - 1) / MESSAGES_PER_WAKE);
    w.listed = end;
  }
  for (; wake > 0; --wake) w.work.notify_one();
}

bool ReadAhead::startReader() {
  if (started_ >= plan_.readers) return false;
  std::shared_ptr<Window> window = window_;
  if (!plan_.startThread([window] { window->serve(); })) {
    plan_.readers = started_;  // no more threads to be had: read the rest here
    return false;
  }
  ++started_;
  return true;
}

bool ReadAhead::hasNext() {
  list();
  return window_->taken < window_->listed;
}

bool ReadAhead::next(MessageSummary& summary) {
  Window& w = *window_;
  list();
  if (w.taken == w.listed) return false;
  if (started_ == 0 && w.listed > plan_.startAbove) {
    while (started_ < plan_.firstReaders && startReader()) {
    }
  }
  if (!take(summary)) return false;
  // Freed slots take the next names before the caller writes this entry.
  list();
  return true;
}

bool ReadAhead::take(MessageSummary& summary) {
  Window& w = *window_;
  std::size_t n = w.taken;
  Window::Slot& slot = w.slot(n);
  std::unique_lock lock(w.mutex);
  bool unclaimed = w.claimed == n;
  if (unclaimed) ++w.claimed;
  bool ready = slot.done;
  // The report has caught up with the readers: reading is slow here (a cold
  // cache, a network folder). Every reader is wanted now, and one more helps.
  bool wakeAll = !ready && w.idle > 0 && w.claimed < w.listed;
  lock.unlock();
  if (wakeAll) w.work.notify_all();
  if (!ready && started_ > 0) startReader();
  if (unclaimed) {
    readMessage(*w.folder, slot.name, summary);
    lock.lock();
  } else {
    lock.lock();
    w.awaiting = true;
    bool read = w.waitFor(slot, lock, plan_.deadline, stuck_);
    w.awaiting = false;
    if (!read) return false;
    slot.done = false;
    std::swap(summary, slot.summary);  // both keep their storage for later messages
  }
  w.taken = n + 1;
  return true;
}
