// A folder listed to its end before its first message is read: in a helper
// process, which may read beneath the folder only once it confines itself,
// every link among the names must be known before then, for a rule each.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mailfolder/mail_folder.h"

class ListedFolder : public MailFolder {
 public:
  // Lists `folder` to its end, keeping the regular files that links lead to.
  explicit ListedFolder(std::unique_ptr<MailFolder> folder);

  // How many names the listing found.
  std::size_t names() const { return names_.size(); }
  bool nextMessage(std::string& name) override;
  std::unique_ptr<MessageFile> openMessage(const std::string& name) override {
    return folder_->openMessage(name);
  }
  int descriptor() const override { return folder_->descriptor(); }
  FolderDescriptors descriptors() const override { return folder_->descriptors(); }
  MessageFormat format() const override { return folder_->format(); }
  void closeSearch() override { folder_->closeSearch(); }

 private:
  std::unique_ptr<MailFolder> folder_;
  std::vector<std::string> names_;
  std::size_t next_ = 0;
};
