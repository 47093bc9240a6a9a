// A Maildir on POSIX: readdir(3) over "new", then over "cur", each opened
// when the folder is, so that both stay usable once the process is confined.
// Names are opened relative to their subfolder; the Maildir itself is the
// descriptor that confinement gives a rule.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mailfolder/maildir.h"
#include "mailfolder/maildir_posix.h"
#include "mailfolder/message_file_posix.h"

namespace {

constexpr int SUBFOLDER_FLAGS = O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC;

class PosixMaildir : public Maildir {
 public:
  // Owns the three descriptors. A subfolder whose search cannot start lists
  // nothing.
  PosixMaildir(int root, int fresh, int current)
      : Maildir('/', ":"),
        root_(root),
        fresh_(fdopendir(fresh)),
        current_(fdopendir(current)),
        freshFd_(fresh),
        currentFd_(current) {
    if (fresh_ == nullptr) close(fresh);
    if (current_ == nullptr) close(current);
  }
  PosixMaildir(const PosixMaildir&) = delete;
  PosixMaildir& operator=(const PosixMaildir&) = delete;
  ~PosixMaildir() override {
    closeAll();
    closeLinked(linked_);
  }

  int descriptor() const override { return root_; }
  FolderDescriptors descriptors() const override {
    return {root_, {freshFd_, currentFd_}, linked_};
  }
  void keepLinkedFiles() override { keepLinks_ = true; }

  void closeSearch() override { closeAll(); }

 private:
  bool nextEntry(MaildirSubfolder subfolder, std::string& file) override {
    DIR* dir = subfolder == MaildirSubfolder::fresh ? fresh_ : current_;
    if (dir == nullptr) return false;
    entry_ = readdir(dir);
    if (entry_ == nullptr) return false;
    file.assign(entry_->d_name);
    return true;
  }

  bool lastEntryIsFile(MaildirSubfolder subfolder) override {
    return isRegularFile(folderOf(subfolder), *entry_, keepLinks_ ? &linked_ : nullptr);
  }

  std::unique_ptr<MessageFile> openEntry(MaildirSubfolder subfolder,
                                         const std::string& file) override {
    return openMessageFile(folderOf(subfolder), file.c_str());
  }

  int folderOf(MaildirSubfolder subfolder) const {
    return subfolder == MaildirSubfolder::fresh ? freshFd_ : currentFd_;
  }

  void closeAll() {
    if (fresh_ != nullptr) closedir(fresh_);
    if (current_ != nullptr) closedir(current_);
    if (root_ >= 0) close(root_);
    fresh_ = current_ = nullptr;
    root_ = -1;
  }

  int root_;  // for confinement's rule; -1 once closed
  DIR* fresh_;
  DIR* current_;  // the searches: one thread only; null once closed
  const dirent* entry_ = nullptr;
  int freshFd_;
  int currentFd_;  // for opening, from any thread
  bool keepLinks_ = false;
  std::vector<int> linked_;
};

bool isSubfolder(int folder, std::string_view name) {
  struct stat status {};
  return fstatat(folder, name.data(), &status, 0) == 0 && S_ISDIR(status.st_mode);
}

// `root`'s Maildir, with `fresh` (its "new", open) already found: nullptr
// when "cur" or "tmp" is missing. Owns neither descriptor until it succeeds.
std::unique_ptr<MailFolder> completeMaildir(int root, int fresh) {
  if (!isSubfolder(root, MAILDIR_TMP)) return nullptr;
  int current = openat(root, MAILDIR_CUR.data(), SUBFOLDER_FLAGS);
  if (current < 0) return nullptr;
  return std::make_unique<PosixMaildir>(root, fresh, current);
}

}  // namespace

std::unique_ptr<MailFolder> openMaildir(int folder, const std::string& mailPath) {
  int fresh = openat(folder, MAILDIR_NEW.data(), SUBFOLDER_FLAGS);
  if (fresh >= 0) {
    if (auto maildir = completeMaildir(folder, fresh)) return maildir;
    close(fresh);
    return nullptr;
  }
  // People point at the new mail itself: "~/Maildir/new".
  if (!namesNewSubfolder(mailPath, "/")) return nullptr;
  int parent = openat(folder, "..", SUBFOLDER_FLAGS);
  if (parent < 0) return nullptr;
  if (auto maildir = completeMaildir(parent, folder)) return maildir;
  close(parent);
  return nullptr;
}
