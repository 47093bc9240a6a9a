// An mbox opened for reading: one file that holds many messages. It is read
// with plain reads at an offset, never mapped (a file truncated while mapped
// ends the reader with SIGBUS), never locked (a reader that waits for the
// delivery agent's lock could hold the login up) and never written.
#pragma once

#include <cstddef>
#include <cstdint>

class MboxFile {
 public:
  virtual ~MboxFile() = default;
  // The size the file had when it was opened: nothing beyond it is read, so
  // a message being appended is read as far as it had come then.
  virtual std::uint64_t size() const = 0;
  // Reads up to `size` bytes at `offset`; how many, 0 at the file's end, -1
  // on failure.
  virtual long readAt(std::uint64_t offset, char* buffer, std::size_t size) = 0;
  // The open file's descriptor, to be kept when others are closed; -1 for
  // none.
  virtual int descriptor() const { return -1; }
  // Told which message (from 1, in the file's order) the reads that follow
  // are for, so that a read that does not return can be named.
  virtual void readingMessage(std::uint64_t /*number*/) {}
};
