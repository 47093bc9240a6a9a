// On Linux the kernel sends the helper SIGKILL as the process that started it
// ends (PR_SET_PDEATHSIG): the starting process needs no right to signal any
// other process, and a helper whose call a fatal signal can end is gone the
// moment the report is.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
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

namespace {

// Closes [from, to], both above 2.
void closeBetween(unsigned from, unsigned to) {
  if (from > to || syscall(SYS_close_range, from, to, 0U) == 0) return;
  long highest = sysconf(_SC_OPEN_MAX);
  for (long fd = from; fd <= static_cast<long>(to) && fd < highest && fd < 65536; ++fd) {
    close(static_cast<int>(fd));
  }
}

}  // namespace

void closeDescriptorsBut(int keep, int alsoKeep) {
  int low = alsoKeep < 0 ? keep : std::min(keep, alsoKeep);
  int high = alsoKeep < 0 ? keep : std::max(keep, alsoKeep);
  unsigned from = 3;
  for (int kept : {low, high}) {
    if (kept < 3) continue;
    if (static_cast<unsigned>(kept) > from) closeBetween(from, static_cast<unsigned>(kept) - 1);
    from = std::max(from, static_cast<unsigned>(kept) + 1);
  }
  closeBetween(from, UINT_MAX);
}
