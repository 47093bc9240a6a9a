// On Linux the kernel sends the helper SIGKILL as the process that started it
// ends (PR_SET_PDEATHSIG): the starting process needs no right to signal any
// other process, and a helper whose call a fatal signal can end is gone the
// moment the report is.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "threads/helper_end.h"

bool endWithParent(int parent) {
  if (prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0) return false;
  // The parent may have ended before the call took effect.
  return getppid() == parent;
}

void endHelper(int) {
  // The kernel does it as this process ends; nothing else may stay to wait.
}
