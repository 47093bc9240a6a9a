// The codeset the user's terminal is written in, as the environment's locale
// names it.
#pragma once

#include <string>

// The name of the codeset of the locale that LC_ALL, LC_CTYPE or LANG name
// ("UTF-8", "ISO-8859-1", "KOI8-R"), for character types only, so that dates
// and messages stay as they are; empty where the locale cannot be loaded,
// and for the C locale. A locale whose name says UTF-8 is not loaded. Loading
// one opens files: only before the process is confined. On Windows,
// whose console is written in UTF-16 and whose files and pipes get UTF-8,
// always "UTF-8".
std::string localeCodeset();
