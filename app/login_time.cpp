/*
 * Formats a broken-down time as one line of text, with day and month names from its own tables so
 * that setlocale cannot change them, and reads the local clock into the same type.
 */
#include "app/login_time.h"

#include <cstdio>

namespace {

constexpr const char* WEEKDAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const char* nameAt(const char* const* names, int count, int index) {
  return index >= 0 && index < count ? names[index] : "???";
}

}  // namespace

std::string dateText(const std::tm& time) {
  char text[64];
  int length =
      std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d\n",
                    nameAt(WEEKDAYS, 7, time.tm_wday), nameAt(MONTHS, 12, time.tm_mon),
                    time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec, time.tm_year + 1900);
  return length > 0 ? std::string(text) : std::string();
}

std::tm currentLocalTime() {
  std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  return local != nullptr ? *local : std::tm{};
}
