// A new-mail file opened for reading, as the header reader sees it.
#pragma once

#include <cstddef>

// The block the header reader asks for at a time: new mail is seldom larger
// than this before its stop line.
constexpr std::size_t READ_BLOCK = 4096;

// How a message's header is written: a new-mail file's lines with values at
// a fixed column, or an Internet message's fields (a Maildir's files).
enum class MessageFormat { newMail, internet };

class MessageFile {
 public:
  virtual ~MessageFile() = default;
  // Reads up to `size` bytes; returns how many, 0 at the end, -1 on failure.
  virtual long read(char* buffer, std::size_t size) = 0;
};
