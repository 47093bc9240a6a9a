// A Maildir on POSIX: readdir(3) over "new", then over "cur", each opened
// when the folder is, so that both stay usable once the process is confined.
// Names are handed out relative to the Maildir ("new/<name>") and opened
// relative to their subfolder; the Maildir itself is the descriptor that
// confinement gives a rule.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mailfolder/maildir.h"
#include "mailfolder/maildir_posix.h"
#include "mailfolder/message_file_posix.h"

namespace {

constexpr int SUBFOLDER_FLAGS = O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC;

// "new/" and "cur/": the prefix of the names handed out.
constexpr std::size_t PREFIX = 4;

class PosixMaildir : public MailFolder {
 public:
  // Owns the three descriptors. A subfolder whose search cannot start lists
  // nothing.
  PosixMaildir(int root, int fresh, int current)
      : root_(root),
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

  bool nextMessage(std::string& name) override {
    if (fresh_ != nullptr && next(fresh_, freshFd_, false, name)) {
      name.replace(0, 0, "new/");
      return true;
    }
    if (current_ != nullptr && next(current_, currentFd_, true, name)) {
      name.replace(0, 0, "cur/");
      return true;
    }
    return false;
  }

  std::unique_ptr<MessageFile> openMessage(const std::string& name) override {
    if (name.size() <= PREFIX) return nullptr;
    int folder = name.compare(0, PREFIX, "new/") == 0   ? freshFd_
                 : name.compare(0, PREFIX, "cur/") == 0 ? currentFd_
                                                        : -1;
    if (folder < 0) return nullptr;
    return openMessageFile(folder, name.c_str() + PREFIX);
  }

  int descriptor() const override { return root_; }
  FolderDescriptors descriptors() const override {
    return {root_, {freshFd_, currentFd_}, linked_};
  }
  void keepLinkedFiles() override { keepLinks_ = true; }
  MessageFormat format() const override { return MessageFormat::internet; }

  void closeSearch() override { closeAll(); }

 private:
  // The next regular, not hidden file of one subfolder; in "cur" only one
  // that is neither seen nor trashed. At its end the subfolder's search is
  // over, and the rest of the search goes on in the next.
  bool next(DIR*& dir, int fd, bool skipRead, std::string& name) {
    while (const dirent* entry = readdir(dir)) {
      std::string_view found = entry->d_name;
      if (found.front() == '.') continue;
      if (skipRead && isFlaggedRead(found, ':')) continue;
      if (!isRegularFile(fd, *entry, keepLinks_ ? &linked_ : nullptr)) continue;
      name.assign(found);
      return true;
    }
    return false;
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
