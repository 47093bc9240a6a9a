// The folder and its messages with every file-system call marked in the
// calling thread's call record (deadline/call_record.h), so that a call that
// does not return can be seen from another thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "mailfolder/mail_folder.h"
#include "mailfolder/mail_store.h"

// Opens the folder through `open`, the opening itself marked as a call;
// nullptr as `open` gives it.
std::unique_ptr<MailFolder> openWatchedFolder(
    const std::function<std::unique_ptr<MailFolder>(const std::string&)>& open,
    const std::string& mailPath);

// Opens what `mailPath` names through `open`, the opening marked as a call,
// and marks every later call on it: an mbox's reads name the message they
// are for ("message 3", its number in the file).
MailStore openWatchedStore(const std::function<MailStore(const std::string&)>& open,
                           const std::string& mailPath);
