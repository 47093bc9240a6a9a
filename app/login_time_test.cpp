#include "app/login_time.h"

#include <gtest/gtest.h>

namespace {

std::tm at(int year, int month, int day, int weekday, int hour, int minute, int second) {
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_wday = weekday;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return time;
}

TEST(DateText, HasTheFixedTwentyFourCharacterLayout) {
  EXPECT_EQ(dateText(at(1995, 7, 5, 3, 9, 36, 10)), "Wed Jul  5 09:36:10 1995\n");
  EXPECT_EQ(dateText(at(2026, 12, 22, 2, 23, 5, 0)), "Tue Dec 22 23:05:00 2026\n");
  EXPECT_EQ(dateText(at(2000, 1, 1, 6, 0, 0, 0)), "Sat Jan  1 00:00:00 2000\n");
  EXPECT_EQ(dateText(at(2001, 2, 11, 0, 12, 0, 59)), "Sun Feb 11 12:00:59 2001\n");
}

TEST(DateText, NamesAreEnglishWhateverTheLocale) {
  std::setlocale(LC_ALL, "C.UTF-8");
  EXPECT_EQ(dateText(at(2024, 5, 17, 5, 8, 1, 2)).substr(0, 8), "Fri May ");
}

}  // namespace
