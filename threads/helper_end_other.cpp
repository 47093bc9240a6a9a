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
