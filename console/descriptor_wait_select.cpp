// Waiting on a descriptor with select(2): on macOS poll(2) answers POLLNVAL
// for a terminal device at once, so it cannot wait on one.
#include <sys/select.h>
#include <cerrno>

#include "console/descriptor_wait.h"

bool waitForDescriptor(int fd, bool forWriting, int timeoutMs) {
  if (fd < 0 || fd >= FD_SETSIZE) return true;  // left to the read or write to report
  while (true) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval limit{};
    limit.tv_sec = timeoutMs / 1000;
    limit.tv_usec = static_cast<suseconds_t>(timeoutMs % 1000) * 1000;
    int ready = select(fd + 1, forWriting ? nullptr : &set, forWriting ? &set : nullptr, nullptr,
                       timeoutMs < 0 ? nullptr : &limit);
    if (ready < 0 && errno == EINTR) continue;
    return ready != 0;
  }
}
