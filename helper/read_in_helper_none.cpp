// Where processes cannot be forked, the folder is read in the process.
#include "helper/read_in_helper.h"

HelperMessages readInHelper(const HelperReading&) {
  return {};
}
