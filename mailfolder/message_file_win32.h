// Opening a message on Windows, for both kinds of folder: for reading, with
// every kind of sharing, since the mail system may be writing it, and never
// waiting on a lock.
#pragma once

#include <memory>
#include <string>

#include "headers/message_file.h"

// Opens the file at `path` (extended-length); nullptr when it cannot be
// opened or is no disk file.
std::unique_ptr<MessageFile> openWindowsMessage(const std::wstring& path);
