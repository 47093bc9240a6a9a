// The address space limited on Linux: what is mapped now, from the kernel's
// count of this process's pages, and a margin. glibc reserves 64 MiB for each
// thread's malloc arena as the thread first allocates; where the limit leaves
// no room for one, the thread shares an arena that exists.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

#include "sandbox/linux_layers.h"

namespace {

// The pages mapped: the first field of /proc/self/statm.
long long mappedBytes() {
  int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[128] = {};
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return -1;
  long long pages = std::strtoll(text, nullptr, 10);
  long pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? pages * pageSize : -1;
}

}  // namespace

bool limitAddressSpace(unsigned long long more) {
  long long mapped = mappedBytes();
  if (mapped < 0) return false;
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(mapped) + more;
  return setrlimit(RLIMIT_AS, &limit) == 0;
}
