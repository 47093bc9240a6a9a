// The line on standard error about a call on the folder that did not return.
#pragma once

#include <optional>
#include <string>

#include "console/console_stream.h"
#include "deadline/call_record.h"
#include "readahead/message_source.h"

// For example "tarnic: /home/ann/mail/new: no answer for 5 s while reading
// 0040.CNM; the report ends here", or, where the process reading the folder
// showed no call, "...: no answer for 5 s, and the process reading the
// folder showed no call; the report ends here".
void printStuckCall(ConsoleStream& errors, const std::string& mailPath,
                    SteadyClock::duration deadline, const StuckCall& stuck);

// The line for messages that ended before the folder did: a call given up
// on (`stuck`, with noAnswer), the helper process that read the folder ended
// before it had finished, or an earlier run's helper still waits on the
// folder. Nothing for a reading that is complete.
void printReadingEnd(ConsoleStream& errors, const std::string& mailPath,
                     SteadyClock::duration deadline, ReadingEnd end,
                     const std::optional<StuckCall>& stuck);
