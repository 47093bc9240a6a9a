// Waiting on a descriptor with poll(2), as Linux and the BSDs allow for
// terminals too.
#include <poll.h>
#include <cerrno>

#include "console/descriptor_wait.h"

bool waitForDescriptor(int fd, bool forWriting, int timeoutMs) {
  pollfd waiting{fd, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
  int ready = 0;
  do {
    ready = poll(&waiting, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  return ready != 0;
}
