// What a mail path names, told once when it is opened: a folder of messages
// (a folder of ".CNM" files, a Maildir, an MH folder), one file holding
// many (an mbox), or nothing that holds mail.
#pragma once

#include <memory>
#include <string>

#include "mailfolder/mail_folder.h"
#include "mailfolder/mbox_file.h"

struct MailStore {
  MailStore() = default;
  // Implicit, so that an opener may return either kind.
  MailStore(std::unique_ptr<MailFolder> opened) : folder(std::move(opened)) {}  // NOLINT
  MailStore(std::unique_ptr<MboxFile> opened) : mbox(std::move(opened)) {}      // NOLINT

  // At most one is set; neither: no mail (missing, unreadable, not a folder
  // or regular file).
  std::unique_ptr<MailFolder> folder;
  std::unique_ptr<MboxFile> mbox;
};

// Opens what `mailPath` names. A folder is opened as openMailFolder opens
// it, with `mhProfile` the path of the MH profile (empty: none); a regular
// file is an mbox, opened without changing its access time where the
// system allows it (the file's owner), so that the shell's and the login's
// own check for new mail, which compare it with the time of the last
// change, still see the mail as new.
MailStore openMailStore(const std::string& mailPath, const std::string& mhProfile);
