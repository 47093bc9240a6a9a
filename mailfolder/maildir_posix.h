// A Maildir on POSIX, told from the open folder.
#pragma once

#include <memory>
#include <string>

#include "mailfolder/mail_folder.h"

// The Maildir that the folder open as `folder` (at `mailPath`) is, or whose
// "new" it is; nullptr when it is neither, and `folder` is left as it was.
// On success the Maildir owns `folder`.
std::unique_ptr<MailFolder> openMaildir(int folder, const std::string& mailPath);
