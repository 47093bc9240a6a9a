#include "mailfolder/read_limit.h"

#include <gtest/gtest.h>

#include "headers/message_file.h"

namespace {

// Reads `first` bytes, then learns the size, then reads on block by block:
// how much the file gives in all.
std::uint64_t readInAll(std::size_t first, std::uint64_t size, bool regular = true) {
  ReadLimit limit;
  EXPECT_FALSE(limit.wantsSize());
  EXPECT_EQ(limit.beginRead(READ_BLOCK), READ_BLOCK);  // the first read is never limited
  limit.count(first);
  EXPECT_TRUE(limit.wantsSize());
  if (regular) {
    limit.limitTo(size);
  } else {
    limit.stopHere();
  }
  EXPECT_FALSE(limit.wantsSize());
  std::uint64_t total = first;
  for (int reads = 0; reads < 100000; ++reads) {
    std::size_t n = limit.beginRead(READ_BLOCK);
    if (n == 0) return total;
    limit.count(n);
    total += n;
  }
  ADD_FAILURE() << "the reading never ends";
  return total;
}

TEST(ReadLimit, ReadsNoFurtherThanTheSizeInWholeBlocksAndAtLeastOne) {
  EXPECT_EQ(readInAll(READ_BLOCK, 10000), 3 * READ_BLOCK);  // a file that is 10,000 bytes
  EXPECT_EQ(readInAll(READ_BLOCK, 2 * READ_BLOCK), 2 * READ_BLOCK);
  EXPECT_EQ(readInAll(READ_BLOCK, 0), READ_BLOCK);  // a pseudo-file claiming size 0
  EXPECT_EQ(readInAll(100, 0), READ_BLOCK);
  EXPECT_EQ(readInAll(READ_BLOCK, 100 * READ_BLOCK + 1), 101 * READ_BLOCK);
  EXPECT_EQ(readInAll(READ_BLOCK, 4 * READ_BLOCK, false), READ_BLOCK);  // not a regular file
}

}  // namespace
