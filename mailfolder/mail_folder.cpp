/*
 * Compares only the last four characters, after a size check that keeps the subtraction from
 * wrapping.
 */
#include "mailfolder/mail_folder.h"

#include "encoding/ascii.h"

bool hasNewMailEnding(std::string_view name) {
  constexpr std::string_view ENDING = ".cnm";
  if (name.size() < ENDING.size()) return false;
  return sameIgnoringCase(name.substr(name.size() - ENDING.size()), ENDING);
}
