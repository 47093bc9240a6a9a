// When this program was built, as the usage text shows it.
#pragma once

#include <string>

// "Jul 05 1995"
std::string buildDate();
// A date as the compiler writes it, "Jul  5 1995", with its day zero-padded:
// "Jul 05 1995".
std::string zeroPaddedDay(std::string date);
// "09:36:10"
std::string buildTime();
