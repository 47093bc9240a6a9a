/*
 * Returns a constant without consulting the environment, so it can be called at any time.
 */
#include "console/locale_codeset.h"

std::string localeCodeset() {
  return "UTF-8";
}
