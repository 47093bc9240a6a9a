// How many CPUs this process may run on: a container, a pinned login or a
// small virtual machine may have far fewer than the machine.
#pragma once

#include <cstddef>

// At least 1.
std::size_t usableCpus();
