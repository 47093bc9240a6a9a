#include <time.h>

#include "deadline/call_clock.h"

// The steady clock is CLOCK_MONOTONIC; its coarse reading is served from the
// vDSO without reading the time-stamp counter.
std::chrono::steady_clock::time_point callClockNow() {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) return std::chrono::steady_clock::now();
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)));
}
