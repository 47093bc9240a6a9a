/*
 * Caps each read at what remains before a limit, once one is set.
 */
#include "mailfolder/read_limit.h"

#include <algorithm>

#include "headers/message_file.h"

void ReadLimit::limitTo(std::uint64_t size) {
  std::uint64_t blocks = (std::max<std::uint64_t>(size, 1) + READ_BLOCK - 1) / READ_BLOCK;
  // The file may have shrunk below done_; without the max, limit_ - done_ would wrap to a huge
  // count.
  limit_ = std::max(blocks * READ_BLOCK, done_);
  limited_ = true;
}

void ReadLimit::stopHere() {
  limit_ = done_;
  limited_ = true;
}

std::size_t ReadLimit::beginRead(std::size_t size) {
  readBefore_ = true;
  if (!limited_) return size;
  return static_cast<std::size_t>(std::min<std::uint64_t>(size, limit_ - done_));
}
