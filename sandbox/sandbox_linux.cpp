// Confinement on Linux: no new privileges, then Landlock for the file system,
// then a seccomp filter for the system calls.
#include <sys/prctl.h>
#include <cerrno>
#include <cstring>

#include "sandbox/linux_layers.h"
#include "sandbox/sandbox.h"

namespace {

// What the C library would otherwise load when first asked, and could not
// once confined. The time zone is loaded before, by the login time.
void loadLibraryData() {
  (void)std::strerror(EIO);
}

}  // namespace

void confineProcess() {
  loadLibraryData();
  // Without it neither Landlock nor seccomp can be set up unprivileged; it
  // also means nothing started from here could gain rights through a
  // set-user-ID file.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return;
  (void)restrictFileSystemWrites();
  (void)denySystemCalls();
}
