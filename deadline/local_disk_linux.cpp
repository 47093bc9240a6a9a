// On Linux: the path is resolved from the kernel's caches alone (openat2
// with RESOLVE_CACHED fails rather than ask a file system), and the folder's
// device and mount are read without asking its file system to refresh
// anything (AT_STATX_DONT_SYNC). The mount's type in the kernel's list of
// mounts, which no file system is asked for, tells a disk or memory from a
// network or FUSE file system; a block device alone does not (a FUSE server
// may sit on one), and stands for a disk only on a kernel that names no mount.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <optional>

#include "deadline/local_disk.h"
#include "deadline/mount_types.h"

namespace {

class Descriptor {
 public:
  explicit Descriptor(long fd) : fd_(static_cast<int>(fd)) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// The kernel's list of mounts as this process sees them; empty if unreadable.
std::string readMountList() {
  Descriptor list(open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
  if (list.get() < 0) return {};
  std::string text;
  char block[16384];
  while (true) {
    ssize_t n = read(list.get(), block, sizeof block);
    if (n < 0) return {};
    if (n == 0) return text;
    text.append(block, static_cast<std::size_t>(n));
  }
}

}  // namespace

bool folderOnLocalDisk(const std::string& path) {
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_CACHED;
  Descriptor folder(syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
  if (folder.get() < 0) return false;  // not all in the caches, or an older kernel
  struct statx status {};
  if (statx(folder.get(), "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MNT_ID, &status) != 0) {
    return false;
  }
  CachedMount mount{status.stx_dev_major, std::nullopt};
  if ((status.stx_mask & STATX_MNT_ID) != 0) mount.mountId = status.stx_mnt_id;
  return mountAnswersLocally(mount.mountId ? readMountList() : std::string(), mount);
}
