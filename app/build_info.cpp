#include "app/build_info.h"

// The build system passes the moment fixed by SOURCE_DATE_EPOCH, when one was
// given, so that two builds of the same source are identical; otherwise the
// compiler's own build date and time serve. Both give the date in the
// compiler's form, so one padding serves both.
#ifndef TARNIC_BUILD_DATE
#define TARNIC_BUILD_DATE __DATE__
#endif
#ifndef TARNIC_BUILD_TIME
#define TARNIC_BUILD_TIME __TIME__
#endif

std::string zeroPaddedDay(std::string date) {
  if (date.size() > 4 && date[4] == ' ') date[4] = '0';
  return date;
}

std::string buildDate() {
  return zeroPaddedDay(TARNIC_BUILD_DATE);
}

std::string buildTime() {
  return TARNIC_BUILD_TIME;
}
