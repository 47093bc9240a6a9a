// The login time follows TZ. A zone given by its rule ("TST-5:30") needs no
// time zone files, so these cases hold on any POSIX system.
#include "app/login_time.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <ctime>
#include <optional>
#include <string>

namespace {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
  ~ScopedTimeZone() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

struct ZoneCase {
  const char* zone;
  long secondsEastOfUtc;
};

TEST(CurrentLocalTime, IsTheWallClockOfTheTimeZone) {
  for (ZoneCase zoneCase : {ZoneCase{"UTC0", 0}, ZoneCase{"TST-5:30", 19800},
                            ZoneCase{"TST+10", -36000}, ZoneCase{"TST-14", 50400}}) {
    ScopedTimeZone zone(zoneCase.zone);
    std::time_t before = std::time(nullptr);
    std::tm shown = currentLocalTime();
    std::time_t after = std::time(nullptr);
    std::time_t wallClock = timegm(&shown);  // the fields shown, read as UTC
    EXPECT_LE(before + zoneCase.secondsEastOfUtc, wallClock) << "TZ=" << zoneCase.zone;
    EXPECT_LE(wallClock, after + zoneCase.secondsEastOfUtc) << "TZ=" << zoneCase.zone;
  }
}

}  // namespace
