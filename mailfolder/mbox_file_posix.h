// An mbox opened on POSIX.
#pragma once

#include <memory>
#include <string>

#include "mailfolder/mbox_file.h"

// Opens the regular file at `path` for reading, its size taken now; its
// access time is kept where the system allows it. nullptr when it cannot be
// opened or is not a regular file.
std::unique_ptr<MboxFile> openMboxFile(const std::string& path);
