// How both header readers take a message: in blocks, scanned for a byte.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "headers/message_file.h"

// The first `c` in [from, to), or `to`.
inline const char* firstOf(const char* from, const char* to, char c) {
  const void* found = std::memchr(from, c, static_cast<std::size_t>(to - from));
  return found != nullptr ? static_cast<const char*>(found) : to;
}

// Feeds `reader` the file's bytes, READ_BLOCK at a time, until the file ends
// or fails (true) or the reader's feed wants no more (false).
template <class Reader>
bool feedInBlocks(MessageFile& file, Reader& reader) {
  char block[READ_BLOCK];
  while (true) {
    long n = file.read(block, sizeof block);
    if (n <= 0) return true;
    if (!reader.feed(std::string_view(block, static_cast<std::size_t>(n)))) return false;
  }
}
