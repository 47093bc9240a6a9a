/*
 * Checks the date line against exact text, then the clock against time(). The layout cases fill a
 * tm by hand, so neither zone nor clock affects them. The locale case needs a process locale with
 * other than English names and is skipped where there is none.
 */
#include "app/login_time.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <ctime>
#include <string>

namespace {

// Takes the calendar year and a month counted from 1: 1995 and 7 become tm_year 95 and tm_mon 6.
// The weekday, 0 for Sunday, is not worked out from the date, so the caller must give the matching
// one.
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

// Switches the whole program to another locale, and back at the end.
class ScopedLocale {
 public:
  // A null name only queries the locale. The string is copied because a later setlocale may
  // overwrite it.
  ScopedLocale() : saved_(std::setlocale(LC_ALL, nullptr)) {}
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
  ~ScopedLocale() { std::setlocale(LC_ALL, saved_.c_str()); }

  bool set(const char* name) { return std::setlocale(LC_ALL, name) != nullptr; }

 private:
  std::string saved_;
};

// The locale's own names, as strftime gives them.
std::string localeNames(const std::tm& time) {
  std::array<char, 64> text{};
  std::size_t length = std::strftime(text.data(), text.size(), "%a %b", &time);
  return std::string(text.data(), length);
}

TEST(DateText, NamesAreEnglishWhateverTheLocale) {
  const std::tm time = at(2024, 5, 17, 5, 8, 1, 2);
  ScopedLocale locale;
  bool switched = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8",
                           "nl_NL.UTF-8", "ru_RU.UTF-8", "de_DE", "German_Germany.1252"}) {
    // Being able to set a locale is not enough: if its names were also "Fri May", the test would
    // prove nothing.
    if (locale.set(name) && localeNames(time) != "Fri May") {
      switched = true;
      break;
    }
  }
  if (!switched) GTEST_SKIP() << "no locale with other than English names is installed";
  EXPECT_EQ(dateText(time), "Fri May 17 08:01:02 2024\n") << "under " << localeNames(time);
}

TEST(CurrentLocalTime, IsNow) {
  std::time_t before = std::time(nullptr);
  std::tm shown = currentLocalTime();
  std::time_t after = std::time(nullptr);
  std::time_t shownAt = std::mktime(&shown);  // local time back to seconds since the epoch
  EXPECT_LE(before, shownAt);
  EXPECT_LE(shownAt, after);
}

}  // namespace
