#include "app/build_info.h"

// The build system passes the moment fixed by SOURCE_DATE_EPOCH, when one was
// given, so that two builds of the same source are identical; otherwise the
// compiler's own build date and time serve.
#ifndef TARNIC_BUILD_DATE
#define TARNIC_BUILD_DATE __DATE__
#endif
#ifndef TARNIC_BUILD_TIME
#define TARNIC_BUILD_TIME __TIME__
#endif

std::string buildDate() {
  std::string date = TARNIC_BUILD_DATE;  // "Jul  5 1995"
  if (date.size() > 4 && date[4] == ' ') date[4] = '0';
  return date;
}

std::string buildTime() {
  return TARNIC_BUILD_TIME;
}
