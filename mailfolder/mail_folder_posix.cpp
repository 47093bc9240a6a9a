// The folder search on POSIX: the kind of mail store is told once, from the
// open folder or the regular file; a ".CNM" folder is read with readdir(3)
// over it. Names that start
// with "." are hidden; only regular files count (a symbolic link counts when
// its target is one). Files are opened relative to the open folder.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>

#include "mailfolder/mail_folder.h"
#include "mailfolder/mail_store.h"
#include "mailfolder/maildir_posix.h"
#include "mailfolder/mbox_file_posix.h"
#include "mailfolder/message_file_posix.h"
#include "mailfolder/mh_posix.h"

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

// The folder open as `fd`, which it owns from now on.
std::unique_ptr<MailFolder> openFolderAt(int fd, const std::string& mailPath,
                                         const std::string& mhProfile) {
  if (std::unique_ptr<MailFolder> maildir = openMaildir(fd, mailPath)) return maildir;
  if (std::unique_ptr<MailFolder> mh = openMhFolder(fd, mhProfile)) return mh;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<PosixMailFolder>(dir);
}

constexpr int FOLDER_FLAGS = O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC;

}  // namespace

std::unique_ptr<MailFolder> openMailFolder(const std::string& mailPath,
                                           const std::string& mhProfile) {
  int fd = open(mailPath.c_str(), FOLDER_FLAGS);
  if (fd < 0) return nullptr;
  return openFolderAt(fd, mailPath, mhProfile);
}

MailStore openMailStore(const std::string& mailPath, const std::string& mhProfile) {
  // A folder is opened as ever, at the cost of one call; only what is not
  // one is looked at first, so that no device is ever opened.
  int fd = open(mailPath.c_str(), FOLDER_FLAGS);
  if (fd >= 0) return openFolderAt(fd, mailPath, mhProfile);
  if (errno != ENOTDIR) return {};
  struct stat status {};
  if (stat(mailPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  return openMboxFile(mailPath);
}
