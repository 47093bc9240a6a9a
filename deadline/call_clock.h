// The clock that times calls on the folder against the deadline. Every call
// on a message reads it, and a deadline is seconds long, so where the system
// keeps a steady clock that moves only at its timer ticks (a few
// milliseconds) it is read instead of the precise one, at a seventh of the
// cost. It runs with the steady clock, behind it by less than a tick.
#pragma once

#include <chrono>

std::chrono::steady_clock::time_point callClockNow();
