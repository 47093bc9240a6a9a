/*
 * Takes a folder's whole listing up front, then replays it in order.
 */
#include "helper/listed_folder.h"

ListedFolder::ListedFolder(std::unique_ptr<MailFolder> folder) : folder_(std::move(folder)) {
  // Must precede the listing: links are kept as names are found.
  folder_->keepLinkedFiles();
  std::string name;
  while (folder_->nextMessage(name)) names_.push_back(std::move(name));
}

bool ListedFolder::nextMessage(std::string& name) {
  if (next_ == names_.size()) return false;
  name = std::move(names_[next_++]);
  return true;
}
