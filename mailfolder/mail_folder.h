// The new-mail folder: the search for its messages and their opening. A
// folder is one of three kinds, told apart once when it is opened: a folder
// of ".CNM" files, a Maildir (its "new" and "cur" subfolders), or an MH
// folder (numbered files, the unseen ones named in ".mh_sequences").
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "headers/message_file.h"

// What confinement leaves open of a folder: `folder` gets a rule of its own
// (see sandbox/sandbox.h); `alsoKept` are the subfolders its search and its
// opening go on using; -1 for none. `linkedFiles` are the regular files that
// links among the listed names lead to (kept only where asked for, see
// MailFolder::keepLinkedFiles), each open for a rule only.
struct FolderDescriptors {
  int folder = -1;
  std::array<int, 2> alsoKept = {-1, -1};
  std::vector<int> linkedFiles;
};

class MailFolder {
 public:
  virtual ~MailFolder() = default;
  // The next new-mail file's name, in the order the file system lists them
  // (a Maildir's relative to it, as "new/<name>"); false when none is left or
  // the search failed.
  virtual bool nextMessage(std::string& name) = 0;
  // Opens a found file for reading without waiting on it; nullptr when it
  // cannot be opened or is no longer a regular file. Safe to call from several
  // threads at once, and while another thread goes on with the search.
  virtual std::unique_ptr<MessageFile> openMessage(const std::string& name) = 0;
  // The open folder's descriptor, to be kept when others are closed; -1 for
  // none.
  virtual int descriptor() const { return -1; }
  // Every descriptor the folder needs kept, descriptor() among them.
  virtual FolderDescriptors descriptors() const { return {descriptor(), {-1, -1}, {}}; }
  // How its messages are written.
  virtual MessageFormat format() const { return MessageFormat::newMail; }
  // Whether opening it read text that strangers can write (an MH folder's
  // sequences), so that even a run that opens no message confines itself
  // before it goes on.
  virtual bool readMailText() const { return false; }
  // From now on the search keeps, for every listed name that is a link to a
  // regular file, that file open for a rule (O_PATH), among the
  // descriptors' `linkedFiles`: a process that may read beneath the folder
  // only may still read them. Nothing where links are not followed so.
  virtual void keepLinkedFiles() {}
  // Ends the search on a folder that only threads with a descriptor table of
  // their own still open messages in: the calling thread's descriptor of the
  // folder is closed now, theirs with them. Their copy holds the folder, so
  // they may go on opening.
  virtual void closeSearch() {}
};

// True for names ending in ".CNM", the case of A-Z ignored.
bool hasNewMailEnding(std::string_view name);

// Starts the search of the folder at `mailPath`; nullptr when it cannot be
// searched (missing, not a folder, not readable), which reads as no new mail.
// A folder holding "cur", "new" and "tmp" is a Maildir, and so is one named
// "new" whose parent holds "cur" and "tmp": it is read as its parent. A
// folder holding ".mh_sequences" is an MH folder, whose unseen sequence is
// named by the MH profile at `mhProfile` (empty: none, "unseen").
std::unique_ptr<MailFolder> openMailFolder(const std::string& mailPath,
                                           const std::string& mhProfile = {});
