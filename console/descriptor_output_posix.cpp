// Standard output and standard error on POSIX: plain write(2). Newlines go
// out as they are.
#include <unistd.h>
#include <cerrno>

#include "console/descriptor_output.h"
#include "console/descriptor_wait.h"

long writeSome(int fd, const char* bytes, std::size_t size, int& error) {
  ssize_t n = ::write(fd, bytes, size);
  if (n < 0) error = errno;
  return static_cast<long>(n);
}

// An error or hang-up ends the wait too; the next write then reports it.
bool waitUntilWritable(int fd) {
  return waitForDescriptor(fd, true, -1);
}
