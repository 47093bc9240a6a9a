// The folder search on POSIX: readdir(3) over the open folder. Names that
// start with "." are hidden; only regular files count (a symbolic link counts
// when its target is one). Files are opened relative to the open folder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

#include "mailfolder/mail_folder.h"

namespace {

// Reads an opened message. Its type is checked lazily, at the second read:
// the first read of anything opened without blocking is harmless (a FIFO
// gives no data, a directory an error), and most new mail ends its header
// within the first block, which saves a system call per file. A file that
// turns out not to be regular is read no further, and a regular one no
// further than its size at that check, in whole blocks and at least one: so
// neither a device nor a pseudo-file that never ends (a link to one in /proc
// claims size 0) can hold or flood the check, and a message still being
// written is read as it was then.
class DescriptorFile : public MessageFile {
 public:
  explicit DescriptorFile(int fd) : fd_(fd) {}
  DescriptorFile(const DescriptorFile&) = delete;
  DescriptorFile& operator=(const DescriptorFile&) = delete;
  ~DescriptorFile() override { close(fd_); }

  long read(char* buffer, std::size_t size) override {
    if (readBefore_ && !checked_) {
      checked_ = true;
      if (!takeBound()) return -1;
    }
    readBefore_ = true;
    if (checked_) size = std::min(size, bound_ - done_);
    if (size == 0) return 0;
    while (true) {
      ssize_t n = ::read(fd_, buffer, size);
      if (n > 0) done_ += static_cast<std::size_t>(n);
      if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
  }

 private:
  bool takeBound() {
    bound_ = done_;  // not regular: nothing more
    struct stat status {};
    if (fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    auto size = static_cast<std::uintmax_t>(std::max<off_t>(status.st_size, 1));
    auto blocks = (size + READ_BLOCK - 1) / READ_BLOCK;
    bound_ = static_cast<std::size_t>(
        std::min<std::uintmax_t>(blocks * READ_BLOCK, std::numeric_limits<std::size_t>::max()));
    bound_ = std::max(bound_, done_);
    return true;
  }

  int fd_;
  std::size_t done_ = 0;  // bytes read so far
  bool readBefore_ = false;
  bool checked_ = false;
  std::size_t bound_ = 0;  // once checked: where reading ends
};

class PosixMailFolder : public MailFolder {
 public:
  explicit PosixMailFolder(DIR* dir) : dir_(dir), dirFd_(dirfd(dir)) {}
  PosixMailFolder(const PosixMailFolder&) = delete;
  PosixMailFolder& operator=(const PosixMailFolder&) = delete;
  ~PosixMailFolder() override { closedir(dir_); }

  bool nextMessage(std::string& name) override {
    while (const dirent* entry = readdir(dir_)) {
      std::string_view found = entry->d_name;
      if (found.front() == '.' || !hasNewMailEnding(found)) continue;
      if (!isRegularFile(*entry)) continue;
      name.assign(found);
      return true;
    }
    return false;
  }

  std::unique_ptr<MessageFile> openMessage(const std::string& name) override {
    // O_NONBLOCK: a file replaced by a FIFO since the search must not hold us.
    // Its type is checked only if it needs a second read (see DescriptorFile).
    int fd = openat(dirFd_, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<DescriptorFile>(fd);
  }

 private:
  // The directory entry's type tells in most cases; a link or an unknown type
  // needs a look at what the name leads to.
  bool isRegularFile(const dirent& entry) const {
    if (entry.d_type == DT_REG) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    struct stat status {};
    return fstatat(dirFd_, entry.d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
  }

  DIR* dir_;   // the search: one thread only
  int dirFd_;  // for opening, from any thread
};

}  // namespace

std::unique_ptr<MailFolder> openMailFolder(const std::string& mailPath) {
  DIR* dir = opendir(mailPath.c_str());
  if (dir == nullptr) return nullptr;
  return std::make_unique<PosixMailFolder>(dir);
}
