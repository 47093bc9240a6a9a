// On Linux: the path is resolved from the kernel's caches alone (openat2
// with RESOLVE_CACHED fails rather than ask a file system), and the folder's
// device is read without asking its file system to refresh anything
// (AT_STATX_DONT_SYNC). File systems on a block device have a device number
// with a major number other than 0; network, FUSE and in-memory file systems
// have anonymous ones, with major number 0, and are watched.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "deadline/local_disk.h"

namespace {

class PathDescriptor {
 public:
  explicit PathDescriptor(long fd) : fd_(static_cast<int>(fd)) {}
  PathDescriptor(const PathDescriptor&) = delete;
  PathDescriptor& operator=(const PathDescriptor&) = delete;
  ~PathDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool folderOnLocalDisk(const std::string& path) {
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_CACHED;
  PathDescriptor folder(syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
  if (folder.get() < 0) return false;  // not all in the caches, or an older kernel
  struct statx status {};
  if (statx(folder.get(), "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, 0, &status) != 0) return false;
  return status.stx_dev_major != 0;
}
