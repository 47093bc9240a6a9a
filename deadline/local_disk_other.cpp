// Elsewhere the program cannot tell without asking the folder: it is watched.
#include "deadline/local_disk.h"

bool folderOnLocalDisk(const std::string&) {
  return false;
}
