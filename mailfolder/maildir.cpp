/*
 * Works on strings alone and touches no disk, so callers pass their platform's separator and must
 * find out for themselves whether the folders exist.
 */
#include "mailfolder/maildir.h"

bool isFlaggedRead(std::string_view name, char separator) {
  const char info[] = {separator, '2', ','};
  // The array has no terminating null, hence the explicit length of 3. In "x:2,FS" the mark is at
  // 1 and the flags start at 4.
  std::size_t at = name.rfind(std::string_view(info, sizeof info));
  if (at == std::string_view::npos) return false;
  std::string_view flags = name.substr(at + sizeof info);
  return flags.find_first_of("ST") != std::string_view::npos;
}

bool namesNewSubfolder(std::string_view path, std::string_view separators) {
  std::size_t end = path.find_last_not_of(separators);
  if (end == std::string_view::npos) return false;
  // `end` is an index, hence + 1: "new//" gives 2, and "new" is kept.
  path = path.substr(0, end + 1);
  std::size_t start = path.find_last_of(separators);
  std::string_view last = start == std::string_view::npos ? path : path.substr(start + 1);
  return last == MAILDIR_NEW;
}

std::vector<std::string> maildirPaths(const std::string& mailPath, char separator) {
  std::string inside = mailPath + separator;
  std::vector<std::string> paths = {mailPath, inside + std::string(MAILDIR_NEW),
                                    inside + std::string(MAILDIR_CUR)};
  if (namesNewSubfolder(mailPath, std::string_view(&separator, 1))) {
    paths.push_back(inside + ".." + separator + std::string(MAILDIR_CUR));
  }
  return paths;
}
