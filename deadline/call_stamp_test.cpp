/*
 * Checks the arithmetic that decides when a call is due, and that a clock reading is never
 * mistaken for no call. One table drives `leftUntilDue`, `dueAt` and `runsAt` with the same
 * stamps, so the three have to agree on whether a call runs and whether its time is up.
 */
#include "deadline/call_stamp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

using std::chrono::nanoseconds;

// From one end to the other is 2^64 - 1 nanoseconds, which fits an unsigned 64-bit difference but
// not a signed one.
constexpr std::int64_t OLDEST = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t NEWEST = std::numeric_limits<std::int64_t>::max();

struct DueCase {
  const char* what;
  std::int64_t began;
  std::int64_t now;
  std::int64_t deadline;
  std::optional<std::int64_t> left;  // none: no call runs
};

// Whatever another process stored is judged without overflow: the stamps at
// both ends of the range included.
const DueCase DUE_CASES[] = {
    {"no call", 0, 1000, 100, std::nullopt},
    {"a stamp from the future", 1001, 1000, 100, std::nullopt},
    {"the newest stamp", NEWEST, 1000, 100, std::nullopt},
    {"the newest stamp now", NEWEST, NEWEST, 100, 100},
    {"just begun", 1000, 1000, 100, 100},
    {"a nanosecond short", 901, 1000, 100, 1},
    {"exactly the deadline", 900, 1000, 100, 0},
    {"long past", 1, 1000, 100, 0},
    {"the oldest stamp", OLDEST, 1000, 100, 0},
    {"the oldest stamp at the newest now", OLDEST, NEWEST, NEWEST, 0},
    {"a negative stamp not yet due", -50, 10, 100, 40},
    {"a deadline longer than any distance", OLDEST + 1, NEWEST, NEWEST, 0},
    {"a deadline of nothing", 1000, 1000, 0, 0},
};

TEST(CallStamp, DueAtTakesEveryStampWithoutOverflow) {
  for (const DueCase& c : DUE_CASES) {
    SCOPED_TRACE(c.what);
    CallStamp began(c.began);
    // With a start at 901, now at 1000 and a deadline of 100, the call has run 99 and has 1 left.
    std::optional<nanoseconds> left = began.leftUntilDue(CallStamp(c.now), nanoseconds(c.deadline));
    EXPECT_EQ(left.has_value(), c.left.has_value());
    if (left && c.left) {
      EXPECT_EQ(left->count(), *c.left);
    }
    // An empty `left` compares unequal to 0, so rows without a call expect `dueAt` to be false.
    EXPECT_EQ(began.dueAt(CallStamp(c.now), nanoseconds(c.deadline)), c.left == 0);
    EXPECT_EQ(began.runsAt(CallStamp(c.now)), c.left.has_value());
  }
}

TEST(CallStamp, TheClockNeverReadsAsNoCall) {
  EXPECT_FALSE(CallStamp::now().none());
  EXPECT_FALSE(CallStamp::at(SteadyClock::time_point()).none()) << "the clock's epoch";
  // The coarse clock has to be read first: taken after the precise one, it could have moved past
  // it and fail the check below.
  CallStamp earlier = CallStamp::now();
  CallStamp precise = CallStamp::at(SteadyClock::now());
  // The call clock runs with the steady clock, never ahead of it.
  EXPECT_TRUE(earlier.runsAt(precise));
}

}  // namespace
