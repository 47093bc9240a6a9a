// The folder search on POSIX: the kind of folder is told once, from the open
// folder; a ".CNM" folder is read with readdir(3) over it. Names that start
// with "." are hidden; only regular files count (a symbolic link counts when
// its target is one). Files are opened relative to the open folder.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "mailfolder/mail_folder.h"
#include "mailfolder/maildir_posix.h"
#include "mailfolder/message_file_posix.h"

namespace {

class PosixMailFolder : public MailFolder {
 public:
  explicit PosixMailFolder(DIR* dir) : dir_(dir), dirFd_(dirfd(dir)) {}
  PosixMailFolder(const PosixMailFolder&) = delete;
  PosixMailFolder& operator=(const PosixMailFolder&) = delete;
  ~PosixMailFolder() override {
    closeDir();
    closeLinked(linked_);
  }

  bool nextMessage(std::string& name) override {
    if (dir_ == nullptr) return false;
    while (const dirent* entry = readdir(dir_)) {
      std::string_view found = entry->d_name;
      if (found.front() == '.' || !hasNewMailEnding(found)) continue;
      if (!isRegularFile(dirFd_, *entry, keepLinks_ ? &linked_ : nullptr)) continue;
      name.assign(found);
      return true;
    }
    return false;
  }

  std::unique_ptr<MessageFile> openMessage(const std::string& name) override {
    return openMessageFile(dirFd_, name.c_str());
  }

  int descriptor() const override { return dirFd_; }
  FolderDescriptors descriptors() const override { return {dirFd_, {-1, -1}, linked_}; }
  void keepLinkedFiles() override { keepLinks_ = true; }

  void closeSearch() override { closeDir(); }

 private:
  void closeDir() {
    if (dir_ != nullptr) closedir(dir_);
    dir_ = nullptr;
  }

  DIR* dir_;   // the search: one thread only; null once closed
  int dirFd_;  // for opening, from any thread
  bool keepLinks_ = false;
  std::vector<int> linked_;
};

}  // namespace

std::unique_ptr<MailFolder> openMailFolder(const std::string& mailPath) {
  int fd = open(mailPath.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (std::unique_ptr<MailFolder> maildir = openMaildir(fd, mailPath)) return maildir;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<PosixMailFolder>(dir);
}
