// Elsewhere on POSIX: no call closes a range; each descriptor is closed.
#include "descriptors/close_range.h"

bool closeRangeAtOnce(unsigned, unsigned) {
  return false;
}
