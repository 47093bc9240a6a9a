// On Linux the affinity mask says where the process may run; it is what
// taskset, cgroup cpusets and container runtimes set.
#include <sched.h>
#include <unistd.h>

#include "readahead/usable_cpus.h"

std::size_t usableCpus() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
    int count = CPU_COUNT(&cpus);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  long online = sysconf(_SC_NPROCESSORS_ONLN);  // more CPUs than the mask holds
  return online > 0 ? static_cast<std::size_t>(online) : 1;
}
