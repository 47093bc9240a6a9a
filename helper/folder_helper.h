// The helper's side of reading in a helper process.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "deadline/call_board.h"
#include "helper/read_in_helper.h"
#include "mailfolder/mail_folder.h"
#include "readahead/read_ahead.h"

// Opens and reads the mail as `reading` says, shows every call on `board`
// and writes the summaries to `output`, then the end record (for a count,
// the count record alone); ends the process with _exit. `mark` is the
// folder's mark this process holds while it reads (-1 for none).
[[noreturn]] void serveFolder(const HelperReading& reading, int mark, CallBoard& board, int output);

// In the helper: a folder's messages read ahead, the readers showing their
// calls on `side.board`. The folder is listed to its end and every reader
// the plan allows started before `confine` runs (with `side.keep`), since
// the helper may start no thread after; each reader takes its memory first
// and runs `confineThread` before it reads. `confine` runs only where the
// folder shows a message; either may be empty.
std::unique_ptr<MessageSource> readFolderInHelper(
    std::unique_ptr<MailFolder> folder, ReadAheadPlan plan, const HelperSide& side,
    const std::function<void(const FolderDescriptors&, std::span<const int>)>& confine,
    const std::function<void()>& confineThread);
