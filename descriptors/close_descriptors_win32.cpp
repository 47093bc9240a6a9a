// Windows: a process is handed only the handles its parent marked inheritable,
// and the program opens no C runtime descriptor beyond the standard three
// before it reads mail; there is nothing to close.
#include "descriptors/close_descriptors.h"

void closeDescriptorsExcept(std::span<const int>) {}
