// Elsewhere on POSIX (macOS, the BSDs): the CPUs online.
#include <unistd.h>

#include "readahead/usable_cpus.h"

std::size_t usableCpus() {
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::size_t>(online) : 1;
}
