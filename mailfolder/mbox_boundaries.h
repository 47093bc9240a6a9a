// The places in an mbox where a message may start, found by several threads
// at once, each scanning a range of the file for a line that begins "From "
// after an empty line. The reader asks for the first such place at or after
// a body's start instead of scanning the body itself: the answer is the one
// its own scan would give, since whether a place qualifies depends only on
// the bytes just before it. A believed Content-Length is still the reader's
// to check, and the places inside the body it counts are passed over there.
//
// Ranges are taken in the file's order and scanned at most a few ahead of the
// one the reader is in, so memory stays a few blocks and lists of offsets. A
// range no thread has taken when the reader needs it is scanned by the
// reader. Threads are never joined: what they share lives as long as the
// last of them, the file among it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "mailfolder/mbox_file.h"
#include "threads/reader_thread.h"

// The bytes a thread scans at a time.
constexpr std::uint64_t MBOX_RANGE = std::uint64_t{4} << 20;

class MboxBoundaries {
 public:
  // Scans `file` up to its size at open with up to `threads` threads started
  // by `start`; ranges of `range` bytes (tests use small ones).
  MboxBoundaries(std::shared_ptr<MboxFile> file, std::size_t threads, const ThreadStarter& start,
                 std::uint64_t range = MBOX_RANGE);
  MboxBoundaries(const MboxBoundaries&) = delete;
  MboxBoundaries& operator=(const MboxBoundaries&) = delete;
  // Lets the threads go without waiting for them.
  ~MboxBoundaries();

  // The first place at or after `at` where a message may start; the file's
  // size at open where there is none.
  std::uint64_t firstAtOrAfter(std::uint64_t at);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};
