// An mbox opened on Windows.
#pragma once

#include <memory>
#include <string>

#include "mailfolder/mbox_file.h"

// Opens the disk file at `path` (extended-length) for reading, sharing
// reading, writing and deletion with the mail system, its size taken now;
// nullptr when it cannot be opened or is no disk file.
std::unique_ptr<MboxFile> openWindowsMbox(const std::wstring& path);
