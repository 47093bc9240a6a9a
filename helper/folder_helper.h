// The helper's side of reading in a helper process.
#pragma once

#include <string>

#include "deadline/call_board.h"
#include "helper/read_in_helper.h"

// Lists and reads the folder, shows every call on `board` and writes the
// summaries to `output`, then the end record; ends the process with _exit.
[[noreturn]] void serveFolder(const HelperReading& reading, const std::string& folderKey,
                              CallBoard& board, int output);
