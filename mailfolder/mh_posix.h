// An MH folder on POSIX, told from the open folder.
#pragma once

#include <memory>
#include <string>

#include "mailfolder/mail_folder.h"

// The MH folder that the folder open as `folder` is (it holds
// ".mh_sequences"), its unseen sequence named by the profile at `mhProfile`
// (empty: none); nullptr when it is none, and `folder` is left as it was.
// On success the MH folder owns `folder`.
std::unique_ptr<MailFolder> openMhFolder(int folder, const std::string& mhProfile);
