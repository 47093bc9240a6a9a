// The seccomp filter on Linux: built by libseccomp when the program was
// built (sandbox/seccomp_filter_generate.cpp), given this process's ID and
// loaded here with one call.
#include <linux/seccomp.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <iterator>

#include "sandbox/linux_layers.h"
#include "seccomp_filter.h"

bool filterRefusesTruncating() {
  return true;
}

bool allowOnlyCheckSystemCalls() {
  std::array<sock_filter, std::size(SECCOMP_FILTER)> filter{};
  std::copy(std::begin(SECCOMP_FILTER), std::end(SECCOMP_FILTER), filter.begin());
  auto self = static_cast<std::uint32_t>(getpid());
  for (std::size_t at : SECCOMP_OWN_PROCESS_AT) filter[at].k = self;
  sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  // Every thread takes the filter, those already running included.
  return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0;
}
