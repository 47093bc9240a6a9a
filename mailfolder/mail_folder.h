// The new-mail folder: the search for its ".CNM" files and their opening.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "headers/message_file.h"

class MailFolder {
 public:
  virtual ~MailFolder() = default;
  // The next new-mail file's name, in the order the file system lists them;
  // false when none is left or the search failed.
  virtual bool nextMessage(std::string& name) = 0;
  // Opens a found file for reading without waiting on it; nullptr when it
  // cannot be opened or is no longer a regular file. Safe to call from several
  // threads at once, and while another thread goes on with the search.
  virtual std::unique_ptr<MessageFile> openMessage(const std::string& name) = 0;
  // The open folder's descriptor, to be kept when others are closed; -1 for
  // none.
  virtual int descriptor() const { return -1; }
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
std::unique_ptr<MailFolder> openMailFolder(const std::string& mailPath);
