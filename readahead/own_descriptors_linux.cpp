#include <sched.h>

#include "readahead/own_descriptors.h"

void useOwnDescriptorTable() {
  (void)unshare(CLONE_FILES);
}
