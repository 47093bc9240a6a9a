// When this program was built, as the usage text shows it.
#pragma once

#include <string>

// "Jul 05 1995"
std::string buildDate();
// "09:36:10"
std::string buildTime();
