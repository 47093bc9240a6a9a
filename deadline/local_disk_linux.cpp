// On Linux: the path is resolved from the kernel's caches alone (openat2
// with RESOLVE_CACHED fails rather than ask a file system), and the folder's
// device and mount are read without asking its file system to refresh
// anything (AT_STATX_DONT_SYNC). The mount's type in the kernel's list of
// mounts, which no file system is asked for, tells a disk or memory from a
// network or FUSE file system; a block device alone does not (a FUSE server
// may sit on one), and stands for a disk only on a kernel that names no mount.
// One name the caches do not hold, beneath a folder they hold on a disk of
// this machine, is asked of that disk.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "deadline/local_disk.h"
#include "deadline/mount_types.h"
#include "descriptors/owned_descriptor.h"

namespace {

// The kernel's own values, which the installed headers may be too old for.
constexpr long STATMOUNT_CALL = 457;  // the number every architecture shares (6.8)
constexpr std::uint64_t STATMOUNT_FS_TYPE = 0x20;
constexpr unsigned STATX_MNT_ID_UNIQUE_BIT = 0x4000;  // 6.8

struct MountRequest {
  std::uint32_t size;
  std::uint32_t spare;
  std::uint64_t mountId;
  std::uint64_t parameters;
};

// What statmount(2) writes: a fixed part of 512 bytes, then the strings its
// offsets point into.
constexpr std::size_t STATMOUNT_STRINGS = 512;
constexpr std::size_t STATMOUNT_FS_TYPE_AT = 36;
constexpr std::size_t STATMOUNT_MASK_AT = 8;

// The type of the mount with this unique ID, asked of the kernel alone; none
// where it cannot say (a kernel before 6.8).
std::optional<std::string> typeOfMount(std::uint64_t uniqueId) {
  MountRequest request{sizeof(MountRequest), 0, uniqueId, STATMOUNT_FS_TYPE};
  alignas(8) char answer[STATMOUNT_STRINGS + 512] = {};
  if (syscall(STATMOUNT_CALL, &request, answer, sizeof answer, 0) != 0) return std::nullopt;
  std::uint64_t mask = 0;
  std::uint32_t at = 0;
  std::memcpy(&mask, answer + STATMOUNT_MASK_AT, sizeof mask);
  std::memcpy(&at, answer + STATMOUNT_FS_TYPE_AT, sizeof at);
  if ((mask & STATMOUNT_FS_TYPE) == 0 || at >= sizeof answer - STATMOUNT_STRINGS) {
    return std::nullopt;
  }
  const char* type = answer + STATMOUNT_STRINGS + at;
  return std::string(type, strnlen(type, sizeof answer - STATMOUNT_STRINGS - at));
}

// The kernel's list of mounts as this process sees them; empty if unreadable.
std::string readMountList() {
  OwnedDescriptor list(open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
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

long openCached(const std::string& path) {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_CACHED;
  return syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
}

enum class Place { disk, elsewhere, absent };

// Where what `found` is open as lies, as the kernel holds it.
Place placeOfOpen(int found) {
  // A kernel that knows unique mount IDs gives one, and names its mount's type
  // in one call; an older one gives the ID its list of mounts shows.
  struct statx status {};
  if (statx(found, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC,
            STATX_TYPE | STATX_MNT_ID | STATX_MNT_ID_UNIQUE_BIT, &status) != 0) {
    return Place::elsewhere;
  }
  bool disk = false;
  if ((status.stx_mask & STATX_MNT_ID_UNIQUE_BIT) != 0) {
    std::optional<std::string> type = typeOfMount(status.stx_mnt_id);
    disk = type && answersLocally(*type);
  } else {
    CachedMount mount{status.stx_dev_major, std::nullopt};
    if ((status.stx_mask & STATX_MNT_ID) != 0) mount.mountId = status.stx_mnt_id;
    disk = mountAnswersLocally(mount.mountId ? readMountList() : std::string(), mount);
  }
  return disk ? Place::disk : Place::elsewhere;
}

bool isFolder(int found) {
  struct statx status {};
  return statx(found, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_TYPE, &status) == 0 &&
         (status.stx_mask & STATX_TYPE) != 0 && S_ISDIR(status.stx_mode);
}

Place placeOf(const std::string& path) {
  OwnedDescriptor found(openCached(path));
  if (found.get() >= 0) return placeOfOpen(found.get());
  // Known to be absent, or beneath a file.
  if (errno == ENOENT || errno == ENOTDIR) return Place::absent;
  // Not all in the caches. Where the folder above is in them and on this
  // machine's disks, its own file system, which answers, is asked for the
  // last name (a Maildir's new/ that nobody looked up since the caches were
  // emptied); what it leads to only the caches may say.
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == path.size()) {
    return Place::elsewhere;
  }
  OwnedDescriptor above(openCached(path.substr(0, slash)));
  if (above.get() < 0) return Place::elsewhere;
  if (!isFolder(above.get())) return Place::absent;  // an mbox file's "new"
  if (placeOfOpen(above.get()) != Place::disk) return Place::elsewhere;
  OwnedDescriptor last(
      openat(above.get(), path.c_str() + slash + 1, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (last.get() < 0) return errno == ENOENT || errno == ENOTDIR ? Place::absent : Place::elsewhere;
  OwnedDescriptor again(openCached(path));
  return again.get() >= 0 ? placeOfOpen(again.get()) : Place::elsewhere;
}

}  // namespace

bool onLocalDisks(std::span<const std::string> paths) {
  bool found = false;
  for (const std::string& path : paths) {
    Place place = placeOf(path);
    if (place == Place::elsewhere) return false;
    found = found || place == Place::disk;
  }
  return found;
}
