// Standard output and standard error on POSIX: plain write(2). Newlines go
// out as they are.
#include <unistd.h>
#include <cerrno>

#include "console/descriptor_output.h"

long writeSome(int fd, const char* bytes, std::size_t size, int& error) {
  while (true) {
    ssize_t n = ::write(fd, bytes, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}
