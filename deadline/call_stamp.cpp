#include "deadline/call_stamp.h"

#include <algorithm>

#include "deadline/call_clock.h"

CallStamp CallStamp::now() {
  return at(callClockNow());
}

CallStamp CallStamp::at(SteadyClock::time_point point) {
  std::int64_t ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(point.time_since_epoch()).count();
  // A steady clock that starts at its epoch moves its first tick on.
  return CallStamp(ns > 0 ? ns : 1);
}

std::optional<std::chrono::nanoseconds> CallStamp::leftUntilDue(
    CallStamp now, std::chrono::nanoseconds deadline) const {
  if (!runsAt(now)) return std::nullopt;
  // The distance between two 64-bit stamps fits 64 bits unsigned.
  std::uint64_t ran =
      static_cast<std::uint64_t>(now.nanoseconds_) - static_cast<std::uint64_t>(nanoseconds_);
  auto whole = static_cast<std::uint64_t>(std::max<std::int64_t>(deadline.count(), 0));
  if (ran >= whole) return std::chrono::nanoseconds(0);
  return std::chrono::nanoseconds(static_cast<std::int64_t>(whole - ran));
}
