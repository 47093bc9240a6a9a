// Elsewhere no mark is kept: a run cannot tell a stuck helper of an earlier run.
#include "threads/held_folder.h"

FolderMark markFolder(const std::string&) {
  return {};
}

std::string folderMarkName(const std::string&) {
  return {};
}

void unmarkFolderRead(int) {}

std::string folderKeyOf(const std::string& mailPath) {
  return mailPath;
}
