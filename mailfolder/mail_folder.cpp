/*
 * Compares a name's last four characters with the ending, folding A-Z by hand so that the locale
 * plays no part.
 */
#include "mailfolder/mail_folder.h"

bool hasNewMailEnding(std::string_view name) {
  constexpr std::string_view ENDING = ".cnm";
  if (name.size() < ENDING.size()) return false;
  std::string_view tail = name.substr(name.size() - ENDING.size());
  for (std::size_t i = 0; i < ENDING.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ENDING[i]) return false;
  }
  return true;
}
