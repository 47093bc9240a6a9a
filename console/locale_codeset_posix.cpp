#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string_view>

#include "console/locale_codeset.h"
#include "encoding/ascii.h"

namespace {

// The locale name the environment gives character types, as setlocale reads
// it: the first of LC_ALL, LC_CTYPE and LANG that is set and not empty.
std::string_view namedLocale() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

// Whether the name's codeset part ("de_DE.UTF-8@euro") says UTF-8.
bool namesUtf8(std::string_view name) {
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view codeset = name.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  return sameIgnoringCase(codeset, "utf-8") || sameIgnoringCase(codeset, "utf8");
}

}  // namespace

std::string localeCodeset() {
  // Where the answer is UTF-8 whether the locale loads or not (the C locale,
  // and one named for UTF-8, which means UTF-8 also when it cannot be
  // loaded), nothing is loaded: loading a locale costs a login a dozen calls
  // and its files.
  std::string_view name = namedLocale();
  if (name.empty() || name == "C" || name == "POSIX") return {};
  if (namesUtf8(name)) return "UTF-8";
  if (std::setlocale(LC_CTYPE, "") == nullptr) return {};
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr ? codeset : "";
}
