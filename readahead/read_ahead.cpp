#include "readahead/read_ahead.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "deadline/call_stamp.h"
#include "headers/read_headers.h"
#include "readahead/cpu_relax.h"
#include "readahead/doorbell.h"
#include "readahead/own_descriptors.h"

namespace {

// Slots in the window until readers start: a small folder, which is most,
// touches no more memory than it needs.
constexpr std::size_t FIRST_SLOTS = 16;
// Readers a warm folder may grow to when the report catches up with them.
constexpr std::size_t WARM_READERS = 4;
// Readers started at once when the folder shows it is slow: the first page's
// messages are then read side by side.
constexpr std::size_t SLOW_START_READERS = 8;
// Slow reads count as evidence when they are many and a fair share of the
// messages handed out, or a few and most of them: a reader that lost its CPU
// for a moment now and then says nothing about the folder.
constexpr std::size_t SLOW_EVIDENCE = 8;
constexpr std::size_t SLOW_SHARE = 4;
constexpr std::size_t SLOW_EARLY = 3;
// Listing the first window counts as slow when it takes longer than this
// many slow reads: the first batch of a warm listing of a large folder takes
// a quarter of a millisecond on ext4, a network folder's a round trip or more.
constexpr int SLOW_LISTING_READS = 50;
// Checks of a flag before sleeping on it, each after a pause, where a CPU is
// to spare: a few microseconds, about as long as a warm read takes, much less
// than falling asleep and being woken.
constexpr int SPINS = 200;

using Clock = std::chrono::steady_clock;

std::int64_t clockNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// A message being read, as its reader shows it to others: `began` holds when
// the current call on the folder began (open, a read or the close), none
// when none runs.
class StampedFile : public MessageFile {
 public:
  StampedFile(std::unique_ptr<MessageFile> file, std::atomic<CallStamp>& began)
      : file_(std::move(file)), began_(began) {}
  StampedFile(const StampedFile&) = delete;
  StampedFile& operator=(const StampedFile&) = delete;
  ~StampedFile() override {
    began_.store(CallStamp::now(), std::memory_order_relaxed);
    file_.reset();
  }
  long read(char* buffer, std::size_t size) override {
    began_.store(CallStamp::now(), std::memory_order_relaxed);
    return file_->read(buffer, size);
  }

 private:
  std::unique_ptr<MessageFile> file_;
  std::atomic<CallStamp>& began_;
};

// A file that cannot be opened still gets an entry, with empty values.
// Returns how long the open, the reading and the close took, in nanoseconds.
// `began`, if given, shows each call on the folder as it runs.
std::int64_t readMessage(MailFolder& folder, const std::string& name, MessageSummary& summary,
                         Encoding rawCharset, std::atomic<CallStamp>* began) {
  std::int64_t start = clockNow();
  if (began != nullptr) began->store(CallStamp::now(), std::memory_order_relaxed);
  if (auto file = folder.openMessage(name)) {
    if (began != nullptr) {
      StampedFile stamped(std::move(file), *began);
      readMessageHeaders(stamped, summary, folder.format(), rawCharset);
    } else {
      readMessageHeaders(*file, summary, folder.format(), rawCharset);
    }
  } else {
    summary = MessageSummary{};
  }
  std::int64_t end = clockNow();
  if (began != nullptr) began->store(CallStamp(), std::memory_order_relaxed);
  return end - start;
}

}  // namespace

// What the readers share with the caller. It lives as long as its last user,
// so that a reader stuck in a read may outlive the check.
//
// Messages are numbered from 0 in the folder's order; message n sits in slot
// n % size. Only the caller lists: it writes the names of [listed, taken +
// size) into their slots, then publishes `listed`. A reader, or the caller
// itself, claims message n by moving `claimed` from n to n + 1; the claimer
// alone writes the slot's summary, then sets `ready` to n + 1; the caller
// takes the summary once it sees that, and only then may the slot hold a
// later name. So every slot has one writer at a time, and no lock is taken
// unless a thread goes to sleep.
struct ReadAhead::Window {
  struct alignas(64) Slot {
    std::string name;
    MessageSummary summary;
    std::atomic<std::size_t> ready{0};              // n + 1 once message n is read
    std::atomic<CallStamp> callBegan{CallStamp()};  // none when no call runs
  };

  Window(std::shared_ptr<MailFolder> from, std::size_t slotCount)
      : folder(std::move(from)),
        size(std::max<std::size_t>(slotCount, 1)),
        slots(std::make_unique<Slot[]>(size)) {}

  Slot& slot(std::size_t n) const { return slots[n % size]; }

  // Makes room for `slotCount` slots. Only before the first reader starts:
  // until then every listed message not yet taken is only a name.
  void grow(std::size_t slotCount) {
    if (slotCount <= size) return;
    auto larger = std::make_unique<Slot[]>(slotCount);
    std::size_t end = listed.load(std::memory_order_relaxed);
    for (std::size_t n = taken; n < end; ++n) larger[n % slotCount].name = std::move(slot(n).name);
    slots = std::move(larger);
    size = slotCount;
  }

  // Claims the first message no one has claimed; false when all listed are.
  bool claim(std::size_t& n) {
    std::size_t next = claimed.load();
    while (next < listed.load()) {
      if (claimed.compare_exchange_weak(next, next + 1)) {
        n = next;
        return true;
      }
    }
    return false;
  }

  bool workOrClosed() const { return closed.load() || claimed.load() < listed.load(); }

  // Reads message n into its slot and hands it over.
  void read(std::size_t n) {
    Slot& s = slot(n);
    std::atomic<CallStamp>& began = board != nullptr ? board->beginMessage(n, s.name) : s.callBegan;
    if (readMessage(*folder, s.name, s.summary, rawCharset, &began) >= slowRead) {
      slowReads.fetch_add(1);
    }
    s.ready.store(n + 1);
    if (awaited.load() == n + 1) caller.ringOne();
  }

  // A reader's life: claim the next listed message, read it, hand it over;
  // when none is left, spin a little, then sleep until the caller lists more
  // or lets go. The caller wakes one reader; a reader that finds more than
  // its own message waiting passes the wake on.
  void serve() {
    (useOwnDescriptorTable() ? ownTables : sharedTables).fetch_add(1);
    while (true) {
      std::size_t n = 0;
      if (!claim(n)) {
        for (int i = 0; spin && i < SPINS && !workOrClosed(); ++i) cpuRelax();
        if (!workOrClosed()) readers.wait([this] { return workOrClosed(); });
        if (closed.load()) return;
        continue;
      }
      if (claimed.load() < listed.load()) readers.ringOne();
      read(n);
    }
  }

  std::shared_ptr<MailFolder> folder;
  std::size_t size;
  std::unique_ptr<Slot[]> slots;
  std::int64_t slowRead = 0;
  Encoding rawCharset = Encoding::windows1252;
  CallBoard* board = nullptr;  // where readers show their calls, if anywhere
  bool spin = false;           // set before the first reader starts
  alignas(64) std::atomic<std::size_t> listed{0};
  alignas(64) std::atomic<std::size_t> claimed{0};
  alignas(64) std::atomic<std::size_t> awaited{0};  // n + 1 while the caller waits for n
  std::atomic<bool> closed{false};
  alignas(64) std::atomic<std::size_t> slowReads{0};
  // Readers that have started serving, with a descriptor table of their own
  // or with the one the process shares.
  std::atomic<std::size_t> ownTables{0};
  std::atomic<std::size_t> sharedTables{0};
  Doorbell readers;  // readers sleep here when nothing is left to claim
  Doorbell caller;   // the caller sleeps here for the message it needs next
  // The caller's own.
  std::size_t taken = 0;
  bool listingEnded = false;
};

ReadAhead::ReadAhead(std::shared_ptr<MailFolder> folder, ReadAheadPlan plan)
    : window_(std::make_shared<Window>(
          std::move(folder), std::min(plan.window, std::max(FIRST_SLOTS, plan.startAbove + 1)))),
      plan_(std::move(plan)) {
  window_->slowRead = plan_.slowRead.count();
  window_->rawCharset = plan_.rawCharset;
  window_->board = plan_.board;
  if (plan_.board != nullptr) plan_.window = std::min(plan_.window, BOARD_SLOTS);
}

ReadAhead::~ReadAhead() {
  window_->closed.store(true);
  window_->readers.ringAll();
  // The last reader may be the one to let go of the folder. Where every
  // reader holds it in a descriptor table of its own, that would close only
  // its copy: this thread's is closed here. Which table a reader has it says
  // first thing, before any call on the folder.
  if (started_ == 0 || window_->folder == nullptr) return;
  while (window_->ownTables.load() + window_->sharedTables.load() < started_) {
    std::this_thread::yield();
  }
  if (window_->sharedTables.load() == 0) window_->folder->closeSearch();
}

// Lists names into the free slots, as far as the window goes or the folder
// has more. Unless nothing is left to hand out, it waits until a quarter of
// the window is free: a sleeping reader is woken for several messages, not
// for each one.
void ReadAhead::list() {
  Window& w = *window_;
  std::size_t size = w.size;
  std::size_t listed = w.listed.load(std::memory_order_relaxed);  // only this thread stores it
  std::size_t waiting = listed - w.taken;
  if (w.listingEnded || (waiting > 0 && size - waiting < std::max<std::size_t>(size / 4, 1))) {
    return;
  }
  bool first = listed == 0;
  std::int64_t start = first ? clockNow() : 0;
  std::size_t end = listed;
  while (end - w.taken < size) {
    if (w.folder == nullptr || !w.folder->nextMessage(w.slot(end).name)) {
      w.listingEnded = true;
      break;
    }
    ++end;
  }
  if (first && clockNow() - start >= SLOW_LISTING_READS * w.slowRead) slowListing_ = true;
  if (end == listed) return;
  w.listed.store(end);
  w.readers.ringOne();
}

void ReadAhead::startReaders(std::size_t count) {
  if (started_ == 0 && count > 0) window_->grow(plan_.window);
  for (; count > 0 && started_ < plan_.readers; --count) {
    std::shared_ptr<Window> window = window_;
    if (!plan_.startThread([window] { window->serve(); })) {
      plan_.readers = started_;  // no more threads to be had: read the rest here
      return;
    }
    ++started_;
  }
}

bool ReadAhead::slowReadsSeen() const {
  // On one CPU a wrong guess costs the most: there only reads count.
  if (slowListing_ && cpus_ > 1) return true;
  std::size_t slow = window_->slowReads.load(std::memory_order_relaxed);
  std::size_t taken = window_->taken;
  return (slow >= SLOW_EVIDENCE && slow * SLOW_SHARE >= taken) ||
         (slow >= SLOW_EARLY && slow * 2 >= taken);
}

void ReadAhead::startPlannedReaders() {
  Window& w = *window_;
  std::size_t listed = w.listed.load(std::memory_order_relaxed);
  if (!(w.listingEnded && listed <= plan_.startAbove)) {
    cpus_ = std::max<std::size_t>(plan_.cpus(), 1);
    w.spin = cpus_ > 1;
    startReaders(plan_.readers);
  }
  // Whatever could be started is all there is.
  plan_.readers = started_;
  if (cpus_ == 0) cpus_ = 1;
}

void ReadAhead::startFirstReaders() {
  cpus_ = std::max<std::size_t>(plan_.cpus(), 1);
  window_->spin = cpus_ > 1;
  if (slowReadsSeen()) {
    startReaders(std::max(plan_.firstReaders, SLOW_START_READERS));
  } else {
    startReaders(std::min(plan_.firstReaders, cpus_ - 1));
  }
}

void ReadAhead::caughtUp() {
  if (cpus_ == 0) return;  // no reader is due yet
  if (slowReadsSeen()) {
    // Reads are waits: even one CPU gains from waiting on several at once.
    startReaders(started_ == 0 ? std::max<std::size_t>(plan_.firstReaders, 1) : 1);
  } else if (started_ < std::min(WARM_READERS, cpus_ - 1)) {
    startReaders(1);
  }
}

bool ReadAhead::hasNext() {
  list();
  return window_->taken < window_->listed.load(std::memory_order_relaxed);
}

bool ReadAhead::next(MessageSummary& summary) {
  Window& w = *window_;
  list();
  if (w.taken == w.listed.load(std::memory_order_relaxed)) return false;
  if (cpus_ == 0 && w.listed.load(std::memory_order_relaxed) > plan_.startAbove &&
      plan_.readers > 0) {
    startFirstReaders();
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
  if (slot.ready.load() != n + 1) {
    std::size_t unclaimed = n;
    if (w.claimed.compare_exchange_strong(unclaimed, n + 1)) {
      // No reader has got here: read it in this thread, as without readers.
      if (readMessage(*w.folder, slot.name, summary, w.rawCharset, nullptr) >= w.slowRead) {
        w.slowReads.fetch_add(1);
      }
      w.taken = n + 1;
      caughtUp();
      return true;
    }
    caughtUp();
    if (!awaitRead(n)) return false;
  }
  std::swap(summary, slot.summary);  // both keep their storage for later messages
  w.taken = n + 1;
  return true;
}

// While a reader has message n, the messages after it are read here too,
// where the plan allows it, unless reads are slow: on a warm folder this
// thread's CPU would only wait, on a slow one a read here could outlast the
// reader's by far.
//
// With a deadline, only time the reader spends inside one call counts: a slow
// folder whose every call returns in time is waited for as long as it takes.
bool ReadAhead::awaitRead(std::size_t n) {
  Window& w = *window_;
  Window::Slot& slot = w.slot(n);
  auto ready = [&slot, n] { return slot.ready.load() == n + 1; };
  std::size_t later = 0;
  while (plan_.helpWhileWaiting && !ready() && !slowReadsSeen() && w.claim(later)) {
    w.read(later);
  }
  for (int i = 0; w.spin && i < SPINS && !ready(); ++i) cpuRelax();
  if (ready()) return true;
  w.awaited.store(n + 1);
  if (!plan_.deadline) {
    w.caller.wait(ready);
  } else {
    while (!ready()) {
      Clock::time_point now = Clock::now();
      std::optional<std::chrono::nanoseconds> left =
          slot.callBegan.load(std::memory_order_relaxed)
              .leftUntilDue(CallStamp::at(now), *plan_.deadline);
      if (left && left->count() == 0) {
        stuck_ = StuckCall{FolderCall::reading, slot.name};
        break;
      }
      w.caller.waitUntil(ready, now + (left ? std::chrono::duration_cast<Clock::duration>(*left)
                                            : *plan_.deadline));
    }
  }
  w.awaited.store(0);
  return !stuck_;
}
