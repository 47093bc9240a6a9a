// Closing what the process inherited, so that code run inside it cannot
// write to a socket or file its caller left open (an agent's socket, say).
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <climits>
#include <vector>

#include "sandbox/sandbox.h"

#ifndef __NR_close_range
#define __NR_close_range 436
#endif

namespace {

// Kernels before 5.9 lack close_range: each descriptor up to the limit.
void closeRange(unsigned first, unsigned last) {
  if (syscall(__NR_close_range, first, last, 0) == 0 || errno != ENOSYS) return;
  rlimit limit{};
  unsigned end = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < UINT_MAX
                     ? static_cast<unsigned>(limit.rlim_cur)
                     : 1U << 16;
  for (unsigned fd = first; fd <= last && fd < end; ++fd) close(static_cast<int>(fd));
}

}  // namespace

void closeDescriptorsExcept(std::span<const int> keep) {
  std::vector<unsigned> kept;
  for (int fd : keep) {
    if (fd > STDERR_FILENO) kept.push_back(static_cast<unsigned>(fd));
  }
  std::sort(kept.begin(), kept.end());
  unsigned first = STDERR_FILENO + 1;
  for (unsigned fd : kept) {
    if (fd > first) closeRange(first, fd - 1);
    first = std::max(first, fd + 1);
  }
  closeRange(first, UINT_MAX);
}
