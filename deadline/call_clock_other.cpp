/*
 * Answers with the standard steady clock itself, so readings never lag it.
 */
#include "deadline/call_clock.h"

std::chrono::steady_clock::time_point callClockNow() {
  return std::chrono::steady_clock::now();
}
