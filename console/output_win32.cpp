// Standard output and standard error on Windows: the C runtime's descriptors
// in text mode, which write each newline as CR LF, as the console expects.
#include <io.h>
#include <algorithm>
#include <cerrno>

#include "console/descriptor_output.h"

long writeSome(int fd, const char* bytes, std::size_t size, int& error) {
  constexpr std::size_t LARGEST_WRITE = 1u << 30;
  int n = _write(fd, bytes, static_cast<unsigned int>(std::min(size, LARGEST_WRITE)));
  if (n < 0) error = errno;
  return n;
}

// The C runtime's descriptors block; there is nothing to wait on.
bool waitUntilWritable(int) {
  return false;
}
