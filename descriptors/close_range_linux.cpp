// close_range(2), from Linux 5.9; older kernels answer ENOSYS.
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>

#include "descriptors/close_range.h"

#ifndef __NR_close_range
#define __NR_close_range 436
#endif

bool closeRangeAtOnce(unsigned first, unsigned last) {
  return syscall(__NR_close_range, first, last, 0U) == 0 || errno != ENOSYS;
}
