// Elsewhere on POSIX the starting process ends the helper with SIGKILL when it
// lets it go.
#include <signal.h>
#include <unistd.h>

#include "threads/helper_end.h"

bool endWithParent(int parent) {
  return getppid() == parent;
}

void endHelper(int pid) {
  (void)kill(pid, SIGKILL);
}

void closeDescriptorsBut(int keep, int alsoKeep) {
  long highest = sysconf(_SC_OPEN_MAX);
  if (highest < 0 || highest > 65536) highest = 65536;
  for (long fd = 3; fd < highest; ++fd) {
    if (fd != keep && fd != alsoKeep) close(static_cast<int>(fd));
  }
}
