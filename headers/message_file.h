// A new-mail file opened for reading, as the header reader sees it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class MessageFile {
 public:
  virtual ~MessageFile() = default;
  // Reads up to `size` bytes; returns how many, 0 at the end, -1 on failure.
  virtual long read(char* buffer, std::size_t size) = 0;
};

// A message held in memory, for tests and fuzzing.
class MemoryMessageFile : public MessageFile {
 public:
  explicit MemoryMessageFile(std::string_view bytes) : bytes_(bytes) {}
  long read(char* buffer, std::size_t size) override {
    std::size_t n = bytes_.copy(buffer, size);
    bytes_.remove_prefix(n);
    ++reads;
    return static_cast<long>(n);
  }
  std::size_t unread() const { return bytes_.size(); }
  int reads = 0;

 private:
  std::string_view bytes_;
};
