/*
 * Gives the calling thread its own descriptor table, where descriptors already open keep their
 * numbers.
 */
#include <sched.h>

#include "readahead/own_descriptors.h"

bool useOwnDescriptorTable() {
  return unshare(CLONE_FILES) == 0;
}
