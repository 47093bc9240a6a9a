// How far a message is read. Its size is taken lazily, when a second block
// is asked for: most new mail ends its header within the first block, and
// the first read of anything opened without blocking is harmless. From then
// on it is read no further than that size, in whole blocks and at least one,
// so a message still being written is read as it was then, and nothing put in
// a message's place (a device, a pseudo-file claiming size 0) can make the
// read go on for ever.
#pragma once

#include <cstddef>
#include <cstdint>

class ReadLimit {
 public:
  // True when the next read is the second: the file's size is wanted first.
  bool wantsSize() const { return readBefore_ && !limited_; }
  // The size the file has now.
  void limitTo(std::uint64_t size);
  // The file is not what a message is: it is read no further.
  void stopHere();
  // Begins a read: how much of `size` it may take, 0 at the limit. After the
  // first, wantsSize() is true until the size is given.
  std::size_t beginRead(std::size_t size);
  // Counts what a read took.
  void count(std::size_t got) { done_ += got; }

 private:
  std::uint64_t done_ = 0;
  std::uint64_t limit_ = 0;  // where reading ends, once limited
  bool readBefore_ = false;
  bool limited_ = false;
};
