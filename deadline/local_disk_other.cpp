// Elsewhere the program cannot tell without asking the folder: it is watched.
#include "deadline/local_disk.h"

bool onLocalDisks(std::span<const std::string>) {
  return false;
}
