#include "readahead/own_descriptors.h"

void useOwnDescriptorTable() {}
