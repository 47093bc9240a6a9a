// A build under AddressSanitizer or ThreadSanitizer: their shadow memory takes
// terabytes of address space, so the helper's address space is not limited.
#include "sandbox/linux_layers.h"

bool limitAddressSpace(unsigned long long) {
  return false;
}
