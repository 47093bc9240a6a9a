// When a call on the folder began, as every thread and process that watches
// it reads it: the call clock's nanoseconds. One type for the record of a
// thread's call, the read-ahead's slots and the board a helper shows its
// calls on, and one test of whether a call is due, so that a stamp that
// another process wrote (and may have made up) is judged the same way
// everywhere.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

using SteadyClock = std::chrono::steady_clock;

class CallStamp {
 public:
  // No call.
  constexpr CallStamp() = default;
  // A stamp as it was stored, 0 for none; any value at all.
  constexpr explicit CallStamp(std::int64_t nanoseconds) : nanoseconds_(nanoseconds) {}
  // The call clock now: never none.
  static CallStamp now();
  // A point of the steady clock, which the call clock runs with (the precise
  // reading a watcher judges by): never none.
  static CallStamp at(SteadyClock::time_point point);

  std::int64_t stored() const { return nanoseconds_; }
  bool none() const { return nanoseconds_ == 0; }

  // Whether a call that began at this stamp may still run at `now`: one was
  // stamped, and not later than `now`, since no call begins after the clock
  // it is read from.
  bool runsAt(CallStamp now) const { return !none() && nanoseconds_ <= now.nanoseconds_; }
  // For a call that began at this stamp: how long after `now` it has run for
  // `deadline`, zero once it has; none where it does not run at `now`. Any
  // stamp is taken without overflow: INT64_MIN is the oldest.
  std::optional<std::chrono::nanoseconds> leftUntilDue(CallStamp now,
                                                       std::chrono::nanoseconds deadline) const;
  // Whether it has run for `deadline` at `now`.
  bool dueAt(CallStamp now, std::chrono::nanoseconds deadline) const {
    std::optional<std::chrono::nanoseconds> left = leftUntilDue(now, deadline);
    return left && left->count() == 0;
  }

  friend bool operator==(CallStamp, CallStamp) = default;

 private:
  std::int64_t nanoseconds_ = 0;
};
