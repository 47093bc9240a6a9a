// On Linux the kernel sends the helper SIGKILL as the process that started it
// ends (PR_SET_PDEATHSIG): the starting process needs no right to signal any
// other process, and a helper whose call a fatal signal can end is gone the
// moment the report is.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

#include "threads/helper_end.h"

bool endWithParent(int parent) {
  if (prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0) return false;
  // The parent may have ended before the call took effect.
  return getppid() == parent;
}

void endHelper(int) {
  // The kernel does it as this process ends; nothing else may stay to wait.
}

void closeDescriptorsBut(int keep) {
  if (keep > 3 && syscall(SYS_close_range, 3U, static_cast<unsigned>(keep - 1), 0U) != 0) {
    for (int fd = 3; fd < keep; ++fd) close(fd);
  }
  if (syscall(SYS_close_range, static_cast<unsigned>(keep + 1), UINT_MAX, 0U) != 0) {
    long highest = sysconf(_SC_OPEN_MAX);
    for (long fd = keep + 1; fd < highest && fd < 65536; ++fd) close(static_cast<int>(fd));
  }
}
