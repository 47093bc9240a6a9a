// The helper's side of reading in a helper process.
#pragma once

#include <string>

#include "deadline/call_board.h"
#include "helper/read_in_helper.h"

// Lists and reads the folder, shows every call on `board` and writes the
// summaries to `output`, then the end record; ends the process with _exit.
// `mark` is the folder's mark this process holds while it reads (-1 for
// none).
[[noreturn]] void serveFolder(const HelperReading& reading, int mark, CallBoard& board, int output);
