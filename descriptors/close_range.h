// The platform's part of closeDescriptorsExcept.
#pragma once

// Closes [first, last] with one call where the system has one; false where it
// has none (or this kernel lacks it), and nothing was closed.
bool closeRangeAtOnce(unsigned first, unsigned last);
