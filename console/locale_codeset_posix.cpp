#include <langinfo.h>

#include <clocale>

#include "console/locale_codeset.h"

std::string localeCodeset() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return {};
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr ? codeset : "";
}
