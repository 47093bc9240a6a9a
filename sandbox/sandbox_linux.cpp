// Confinement on Linux: no new privileges, then Landlock for the file system,
// the network, signals and local sockets, then a seccomp filter that allows
// only the system calls the check makes.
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

// Without it neither Landlock nor seccomp can be set up unprivileged; it
// also means nothing started from here could gain rights through a
// set-user-ID file.
bool refuseNewPrivileges() {
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
}

}  // namespace

void confineProcess(int readFolder) {
  loadLibraryData();
  if (!refuseNewPrivileges()) return;
  (void)restrictWithLandlock(landlockVersionOfKernel(), readFolder);
  (void)allowOnlyCheckSystemCalls();
}

void confineHelperProcess(std::span<const int> folders, std::span<const int> files) {
  constexpr unsigned long long MORE_MEMORY = 256ULL << 20;
  loadLibraryData();
  if (!refuseNewPrivileges()) return;
  (void)limitAddressSpace(MORE_MEMORY);
  (void)restrictReadingTo(landlockVersionOfKernel(), folders, files);
  (void)allowOnlyHelperSystemCalls();
}

void confineReportProcess() {
  loadLibraryData();
  if (!refuseNewPrivileges()) return;
  long abi = landlockVersionOfKernel();
  if (abi >= 1) (void)restrictWithLandlock(landlock::nothingToOpenOf(abi));
  (void)allowOnlyReportSystemCalls();
}

bool confineCallingThread() {
  return refuseNewPrivileges() && restrictCallingThreadWithLandlock();
}
