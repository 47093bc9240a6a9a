#include <sys/resource.h>
#include <unistd.h>

#include <climits>

#include "descriptors/close_descriptors.h"
#include "descriptors/close_range.h"

namespace {

// Without a call for the range, each descriptor below the process's limit:
// none can be open at or above it but one opened before the limit was
// lowered. Where the limit is unlimited or unknown, below the kernel's
// usual most (2^20).
void closeRange(unsigned first, unsigned last) {
  if (first > last || closeRangeAtOnce(first, last)) return;
  rlimit limit{};
  unsigned end = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
                         limit.rlim_cur < INT_MAX
                     ? static_cast<unsigned>(limit.rlim_cur)
                     : 1U << 20;
  for (unsigned fd = first; fd <= last && fd < end; ++fd) close(static_cast<int>(fd));
}

}  // namespace

void closeDescriptorsExcept(std::span<const int> keep) {
  unsigned first = STDERR_FILENO + 1;
  // The kept descriptors in ascending order, the next one found by a scan:
  // there are a handful, and nothing is allocated.
  while (true) {
    unsigned next = UINT_MAX;
    bool found = false;
    for (int fd : keep) {
      if (fd < 0 || static_cast<unsigned>(fd) < first) continue;
      if (!found || static_cast<unsigned>(fd) < next) next = static_cast<unsigned>(fd);
      found = true;
    }
    if (!found) break;
    if (next > first) closeRange(first, next - 1);
    first = next + 1;
  }
  closeRange(first, UINT_MAX);
}
