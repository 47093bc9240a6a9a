// The seccomp filter on Linux: built by libseccomp when the program was
// built (sandbox/seccomp_filter_generate.cpp), loaded here with one call.
#include <linux/seccomp.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <iterator>

#include "sandbox/linux_layers.h"
#include "seccomp_filter.h"

bool denySystemCalls() {
  sock_fprog program{static_cast<unsigned short>(std::size(SECCOMP_FILTER)),
                     const_cast<sock_filter*>(SECCOMP_FILTER)};
  // Threads already running, should there be any, take the filter too.
  return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0;
}
