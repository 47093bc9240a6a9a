// The login time as the report's second line shows it.
#pragma once

#include <ctime>
#include <string>

// "Wed Jul  5 09:36:10 1995\n", with English names whatever the locale.
std::string dateText(const std::tm& time);

// The current local time, as TZ and the system set it.
std::tm currentLocalTime();
