// What a Maildir's file names say, on every platform.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mailfolder/mail_folder.h"

// The subfolders a Maildir holds; its new mail is in the first two.
constexpr std::string_view MAILDIR_NEW = "new";
constexpr std::string_view MAILDIR_CUR = "cur";
constexpr std::string_view MAILDIR_TMP = "tmp";

// Whether a file of "cur" has been read: its info part, after `separator`
// and "2,", carries the S (seen) or the T (trashed) flag. A name without an
// info part is unread: a server moved it there before anyone looked.
bool isFlaggedRead(std::string_view name, char separator);

// Whether the path's last part is "new", trailing separators aside: such a
// folder may be the new mail of the Maildir above it.
bool namesNewSubfolder(std::string_view path, std::string_view separators);

// The paths through which a folder at `mailPath` is read, were it a Maildir:
// the folder itself, its new/ and cur/, and, where it names new/, the cur/
// beside it. `separator` joins them.
std::vector<std::string> maildirPaths(const std::string& mailPath, char separator);

// The two subfolders searched, in the order they are listed.
enum class MaildirSubfolder { fresh, current };

// A Maildir's listing and opening rules, the same on every platform: "new"
// first, then the files of "cur" not flagged read; names that start with "."
// never; each name handed out as "new<separator><file>" or
// "cur<separator><file>", and only such a name opened. The platform gives the
// entries of one subfolder and opens a file in it.
class Maildir : public MailFolder {
 public:
  bool nextMessage(std::string& name) final;
  std::unique_ptr<MessageFile> openMessage(const std::string& name) final;
  MessageFormat format() const final { return MessageFormat::internet; }

 protected:
  // `separator` joins a subfolder and a file in the names handed out; each of
  // `infoSeparators` may start a name's info part.
  Maildir(char separator, std::string_view infoSeparators)
      : separator_(separator), infoSeparators_(infoSeparators) {}

  // The next entry of `subfolder` in the order the file system lists them,
  // its search started on the first call; false at its end or when the
  // search failed, after which that subfolder is not asked again.
  virtual bool nextEntry(MaildirSubfolder subfolder, std::string& file) = 0;
  // Whether the entry `nextEntry` gave last is a regular file, as the
  // platform tells it; asked only of an entry that may be a message.
  virtual bool lastEntryIsFile(MaildirSubfolder subfolder) = 0;
  // Opens `file` of `subfolder` as MailFolder::openMessage does.
  virtual std::unique_ptr<MessageFile> openEntry(MaildirSubfolder subfolder,
                                                 const std::string& file) = 0;

 private:
  bool mayBeMessage(MaildirSubfolder subfolder, std::string_view file) const;

  char separator_;
  std::string_view infoSeparators_;
  int searched_ = 0;  // subfolders whose search is over: 0, 1 or 2
};
