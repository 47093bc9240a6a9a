// The line on standard error about a call on the folder that did not return.
#pragma once

#include <string>

#include "console/console_stream.h"
#include "deadline/call_record.h"

// For example "tarnic: /home/ann/mail/new: no answer for 5 s while reading
// 0040.CNM; the report ends here".
void printStuckCall(ConsoleStream& errors, const std::string& mailPath,
                    SteadyClock::duration deadline, const StuckCall& stuck);
