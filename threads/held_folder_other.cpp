// Elsewhere no mark is kept: a run cannot tell a stuck helper of an earlier run.
#include "threads/held_folder.h"

int markFolderRead(const std::string&) {
  return -1;
}

void unmarkFolderRead(int) {}

bool endedHelperStillHolds(const std::string&) {
  return false;
}

std::string folderKeyOf(const std::string& mailPath) {
  return mailPath;
}
