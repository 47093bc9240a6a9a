// Closing what a process inherited, so that code run inside it cannot write
// to a socket or file its caller left open (an agent's socket, say): the
// process that shows the report and the helper, each before it confines
// itself or starts its work.
#pragma once

#include <span>

// Closes every descriptor but the standard three and those in `keep` (the
// terminal, the folder, a pipe); negative entries are ignored. Allocates
// nothing, so a child forked from a process with threads may call it.
void closeDescriptorsExcept(std::span<const int> keep);
