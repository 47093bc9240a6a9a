// The seccomp filter on Linux: built by libseccomp when the program was
// built (sandbox/seccomp_filter_generate.cpp), given this process's ID and
// loaded here with one call.
#include <linux/seccomp.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <iterator>

#include "sandbox/linux_layers.h"
#include "seccomp_filter.h"

bool filterRefusesTruncating() {
  // Asked of the kernel, since Landlock leaves truncating to the filter: a
  // kernel without seccomp filters, or a sandbox around the program whose own
  // filter refuses seccomp(), would take no filter later, and then nothing
  // would refuse truncating. This asks for the action taken on a call through
  // another architecture's entry, the newest the filter uses.
  std::uint32_t action = SECCOMP_RET_KILL_PROCESS;
  return syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) == 0;
}

namespace {

// Loads a built filter with this process's ID in its place.
template <std::size_t N, std::size_t M>
bool loadFilter(const sock_filter (&built)[N], const std::size_t (&ownProcessAt)[M]) {
  std::array<sock_filter, N> filter{};
  std::copy(std::begin(built), std::end(built), filter.begin());
  auto self = static_cast<std::uint32_t>(getpid());
  for (std::size_t at : ownProcessAt) filter[at].k = self;
  sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  // Every thread takes the filter, those already running included.
  return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0;
}

}  // namespace

bool allowOnlyCheckSystemCalls() {
  return loadFilter(SECCOMP_FILTER, SECCOMP_FILTER_OWN_PROCESS_AT);
}

bool allowOnlyHelperSystemCalls() {
  return loadFilter(SECCOMP_HELPER_FILTER, SECCOMP_HELPER_FILTER_OWN_PROCESS_AT);
}

bool allowOnlyReportSystemCalls() {
  return loadFilter(SECCOMP_REPORT_FILTER, SECCOMP_REPORT_FILTER_OWN_PROCESS_AT);
}
