// A Maildir on Windows, told from its subfolders.
#pragma once

#include <memory>
#include <string>

#include "mailfolder/mail_folder.h"

// The Maildir that `folder` (extended-length, given as `mailPath`) is, or
// whose "new" it is; nullptr when it is neither.
std::unique_ptr<MailFolder> openWindowsMaildir(const std::wstring& folder,
                                               const std::string& mailPath);
