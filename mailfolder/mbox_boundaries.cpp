#include "mailfolder/mbox_boundaries.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// Ranges scanned ahead of the one the reader is in.
constexpr std::uint64_t AHEAD = 8;
// What a scan reads at a time.
constexpr std::size_t SCAN_BLOCK = std::size_t{128} * 1024;
// Bytes before a place that say whether an empty line ends there ("\n\r\n"),
// and after it, "From ".
constexpr std::size_t BEFORE = 3;
constexpr std::size_t AFTER = 5;

// Whether the bytes at `p` (with BEFORE bytes readable before it and AFTER
// after it) are a line beginning "From " after an empty line.
bool startsMessage(const char* p) {
  if (p[-1] != '\n' || std::memcmp(p, "From ", AFTER) != 0) return false;
  return p[-2] == '\n' || (p[-2] == '\r' && p[-3] == '\n');
}

// The places in [from, to) of `file`, whose bytes end at `end`; empty where
// the file cannot be read there.
std::vector<std::uint64_t> scan(MboxFile& file, std::uint64_t end, std::uint64_t from,
                                std::uint64_t to) {
  std::vector<std::uint64_t> found;
  std::vector<char> block(BEFORE + SCAN_BLOCK + AFTER);
  for (std::uint64_t at = from; at < to;) {
    std::uint64_t first = at >= BEFORE ? at - BEFORE : 0;  // read from here
    std::uint64_t last = std::min(std::min(at + SCAN_BLOCK, to) + AFTER, end);
    std::size_t wanted = static_cast<std::size_t>(last - first);
    std::size_t held = 0;
    while (held < wanted) {
      long got = file.readAt(first + held, block.data() + held, wanted - held);
      if (got <= 0) break;
      held += static_cast<std::size_t>(got);
    }
    // Places at [at, stop) have their bytes before and after in the block.
    std::uint64_t stop = std::min(at + SCAN_BLOCK, to);
    std::uint64_t readEnd = first + held;
    if (readEnd < std::min(stop + AFTER, end)) stop = readEnd > AFTER ? readEnd - AFTER : 0;
    auto byteAt = [&](std::uint64_t offset) { return block.data() + (offset - first); };
    for (std::uint64_t p = std::max<std::uint64_t>(at, BEFORE) - 1; p + 1 < stop;) {
      const void* lineFeed = std::memchr(byteAt(p), '\n', static_cast<std::size_t>(stop - 1 - p));
      if (lineFeed == nullptr) break;
      std::uint64_t place =
          p + 1 + static_cast<std::uint64_t>(static_cast<const char*>(lineFeed) - byteAt(p));
      if (place >= at && place >= BEFORE && place + AFTER <= readEnd &&
          startsMessage(byteAt(place))) {
        found.push_back(place);
      }
      p = place;
    }
    if (held < wanted) break;  // the file ended sooner than it was
    at += SCAN_BLOCK;
  }
  return found;
}

}  // namespace

struct MboxBoundaries::Shared {
  Shared(std::shared_ptr<MboxFile> from, std::uint64_t rangeBytes)
      : file(std::move(from)),
        end(file->size()),
        range(std::max<std::uint64_t>(rangeBytes, 16)),
        ranges((end + range - 1) / range),
        found(static_cast<std::size_t>(std::min<std::uint64_t>(ranges, AHEAD + 1))) {}

  // Claims the next range, if one may be scanned now; under the lock.
  bool claim(std::uint64_t& n) {
    if (closed || claimed >= ranges || claimed > current + AHEAD) return false;
    n = claimed++;
    return true;
  }

  void scanRange(std::unique_lock<std::mutex>& lock, std::uint64_t n) {
    lock.unlock();
    std::uint64_t from = n * range;
    std::vector<std::uint64_t> places = scan(*file, end, from, std::min(from + range, end));
    lock.lock();
    // A range the reader has passed meanwhile is wanted no more, and its
    // slot may hold a later one.
    if (n < current) return;
    Slot& s = found[static_cast<std::size_t>(n % found.size())];
    s.places = std::move(places);
    s.range = n;
    s.ready = true;
    changed.notify_all();
  }

  // A thread's life: scan the next range that may be scanned, until let go.
  void serve() {
    std::unique_lock lock(mutex);
    while (!closed) {
      std::uint64_t n = 0;
      if (claim(n)) {
        scanRange(lock, n);
      } else if (claimed >= ranges) {
        return;
      } else {
        changed.wait(lock);
      }
    }
  }

  struct Slot {
    std::vector<std::uint64_t> places;
    std::uint64_t range = 0;
    bool ready = false;
  };

  std::shared_ptr<MboxFile> file;
  std::uint64_t end;
  std::uint64_t range;
  std::uint64_t ranges;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Slot> found;  // range n in slot n % size, while n is current or ahead
  std::uint64_t claimed = 0;
  std::uint64_t current = 0;  // the range the reader is in
  bool closed = false;
};

MboxBoundaries::MboxBoundaries(std::shared_ptr<MboxFile> file, std::size_t threads,
                               const ThreadStarter& start, std::uint64_t range)
    : shared_(std::make_shared<Shared>(std::move(file), range)) {
  for (std::size_t i = 0; i < threads && start; ++i) {
    std::shared_ptr<Shared> shared = shared_;
    if (!start([shared] { shared->serve(); })) break;
  }
}

MboxBoundaries::~MboxBoundaries() {
  std::lock_guard lock(shared_->mutex);
  shared_->closed = true;
  shared_->changed.notify_all();
}

std::uint64_t MboxBoundaries::firstAtOrAfter(std::uint64_t at) {
  Shared& s = *shared_;
  std::unique_lock lock(s.mutex);
  for (std::uint64_t n = at / s.range; n < s.ranges; ++n) {
    if (n > s.current) {
      // Ranges before this one are done with: their slots take later ones.
      for (std::uint64_t done = s.current; done < n; ++done) {
        Shared::Slot& old = s.found[static_cast<std::size_t>(done % s.found.size())];
        if (old.range == done) old.ready = false;
      }
      s.current = n;
      s.claimed = std::max(s.claimed, n);  // the ranges passed over need no scan
      s.changed.notify_all();
    }
    Shared::Slot& slot = s.found[static_cast<std::size_t>(n % s.found.size())];
    while (!(slot.ready && slot.range == n)) {
      std::uint64_t mine = 0;
      // No thread has taken it: this one scans it.
      if (s.claimed == n && s.claim(mine)) {
        s.scanRange(lock, mine);
      } else {
        s.changed.wait(lock);
      }
    }
    auto place = std::lower_bound(slot.places.begin(), slot.places.end(), at);
    if (place != slot.places.end()) return *place;
  }
  return s.end;
}
