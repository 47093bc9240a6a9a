/*
 * Always answers false, so readers count as sharing the table and ~ReadAhead skips closeSearch().
 */
#include "readahead/own_descriptors.h"

bool useOwnDescriptorTable() {
  return false;
}
