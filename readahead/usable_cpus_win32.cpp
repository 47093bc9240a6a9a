// On Windows the process's affinity mask, within its processor group.
#include <windows.h>

#include <bit>

#include "readahead/usable_cpus.h"

std::size_t usableCpus() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<std::size_t>(std::popcount(static_cast<unsigned long long>(process)));
  }
  return 1;
}
