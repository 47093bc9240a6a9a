// Landlock on Linux: a ruleset that handles every right the running kernel
// knows and grants only reading, beneath every top-level folder but /dev, so
// that a link in the folder may still lead anywhere a message may be, while
// no terminal or other device can be opened. Rights are checked when a file
// is opened, so the descriptors already held (the report, the terminal, the
// folder) keep working.
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <span>

#include "descriptors/owned_descriptor.h"
#include "sandbox/landlock_rights.h"
#include "sandbox/linux_layers.h"

#ifndef __NR_landlock_create_ruleset
#define __NR_landlock_create_ruleset 444
#define __NR_landlock_add_rule 445
#define __NR_landlock_restrict_self 446
#endif

namespace {

constexpr unsigned ASK_VERSION = 1U << 0;
constexpr int RULE_PATH_BENEATH = 1;

// The kernel's rule for a folder and what lies beneath it.
struct __attribute__((packed)) PathBeneath {
  std::uint64_t allowedAccess;
  std::int32_t parentFd;
};

// The ruleset the process restricted itself with, for threads that existed
// then and restrict themselves later; -1 until then.
std::atomic<int> gRuleset{-1};

bool sameFile(const struct statx& a, const struct statx& b) {
  return a.stx_dev_major == b.stx_dev_major && a.stx_dev_minor == b.stx_dev_minor &&
         a.stx_ino == b.stx_ino;
}

// Opens `name` in `root` for a rule, from the kernel's caches alone: a
// top-level entry may be the mount of a network file system that no longer
// answers, and the check must not wait on it. One not cached gets no rule.
long openCached(int root, const char* name) {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_CACHED;
  long fd = syscall(SYS_openat2, root, name, &how, sizeof how);
  // A kernel before 5.12 cannot say: it looks, as it always did.
  if (fd < 0 && (errno == ENOSYS || errno == EINVAL)) fd = openat(root, name, O_PATH | O_CLOEXEC);
  return fd;
}

// Its type and identity as the kernel holds them, without asking the file
// system to refresh them.
bool cachedStatus(int fd, const char* name, int flags, struct statx& status) {
  return statx(fd, name, flags | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &status) == 0;
}

// Reading beneath `name` in the root: a folder, or a file; never /dev, by
// its name or through a link to it. One that cannot be opened stays closed.
void grantReading(int ruleset, int root, const char* name, const struct statx& devices,
                  std::uint64_t rights) {
  OwnedDescriptor entry(openCached(root, name));
  struct statx status {};
  if (entry.get() < 0 || !cachedStatus(entry.get(), "", AT_EMPTY_PATH, status) ||
      sameFile(status, devices)) {
    return;
  }
  if (S_ISREG(status.stx_mode)) {
    rights &= landlock::READ_FILE;  // a folder's rights do not apply to a file
  } else if (!S_ISDIR(status.stx_mode)) {
    return;
  }
  PathBeneath rule{rights, entry.get()};
  (void)syscall(__NR_landlock_add_rule, ruleset, RULE_PATH_BENEATH, &rule, 0);
}

void grantReadingOutsideDevices(int ruleset, const struct statx& devices, std::uint64_t rights) {
  DIR* root = opendir("/");
  if (root == nullptr) return;
  while (const dirent* entry = readdir(root)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (std::strcmp(name, "dev") == 0) continue;
    grantReading(ruleset, dirfd(root), name, devices, rights);
  }
  closedir(root);
}

// Whether `folder` lies beneath the root and not under /dev (nor is /dev),
// found by walking up its parents from the kernel's caches, as Landlock walks
// when it checks an open: a few calls for each level, where asking the kernel
// for the folder's path through /proc cost a fresh process more than all of
// them. Where it cannot say, no.
bool beneathRootOutsideDevices(int folder, const struct statx& devices) {
  struct statx root {};
  struct statx status {};
  if (!cachedStatus(AT_FDCWD, "/", 0, root) || !cachedStatus(folder, "", AT_EMPTY_PATH, status)) {
    return false;
  }
  OwnedDescriptor current(-1);
  for (int level = 0; level < 256; ++level) {
    if (sameFile(status, devices)) return false;
    if (sameFile(status, root)) return level > 0;
    OwnedDescriptor parent(openCached(level == 0 ? folder : current.get(), ".."));
    struct statx above {};
    // A folder that is its own parent is the root of a mount outside this
    // process's tree.
    if (parent.get() < 0 || !cachedStatus(parent.get(), "", AT_EMPTY_PATH, above) ||
        sameFile(above, status)) {
      return false;
    }
    status = above;
    current.reset(parent.release());
  }
  return false;
}

// A rule at the folder itself for the reading already granted beneath its
// top-level folder: Landlock checks an open from the file upwards and stops
// at the first rule that grants it, so the folders between are never looked
// at. Nothing is granted that was not already; under /dev, nothing at all
// but the one regular file that is an mbox, and nothing where /dev could not
// be told.
void grantReadingAtFolder(int ruleset, int folder, const struct statx& devices,
                          std::uint64_t rights) {
  // An mbox is one file: its rule grants reading that file and nothing
  // else, wherever it is, and may name only a file's rights (one that names
  // a folder's is refused as a whole).
  struct statx status {};
  if (cachedStatus(folder, "", AT_EMPTY_PATH, status) && S_ISREG(status.stx_mode)) {
    rights &= landlock::READ_FILE;
  } else if (devices.stx_ino == 0 || !beneathRootOutsideDevices(folder, devices)) {
    return;
  }
  PathBeneath rule{rights, folder};
  (void)syscall(__NR_landlock_add_rule, ruleset, RULE_PATH_BENEATH, &rule, 0);
}

// /dev as the kernel holds it, to know it under any name; all zero where it
// cannot say.
struct statx devicesFolder() {
  struct statx devices {};
  if (!cachedStatus(AT_FDCWD, "/dev", 0, devices)) devices = {};
  return devices;
}

// Reading of one regular file, open as `file`; nothing for anything else.
void grantReadingOfFile(int ruleset, int file, std::uint64_t rights) {
  struct statx status {};
  if (file < 0 || !cachedStatus(file, "", AT_EMPTY_PATH, status) || !S_ISREG(status.stx_mode)) {
    return;
  }
  PathBeneath rule{rights & landlock::READ_FILE, file};
  (void)syscall(__NR_landlock_add_rule, ruleset, RULE_PATH_BENEATH, &rule, 0);
}

bool restrictSelf(OwnedDescriptor& ruleset, const landlock::Rights& rights) {
  if (syscall(__NR_landlock_restrict_self, ruleset.get(), rights.restrictFlags) != 0) return false;
  // Kept for threads that confine themselves later, above the standard
  // streams: where one was closed, a descriptor in its place would be taken
  // for it.
  int kept = ruleset.release();
  if (kept <= 2) {
    int moved = fcntl(kept, F_DUPFD_CLOEXEC, 3);
    close(kept);
    kept = moved;
  }
  gRuleset.store(kept);
  return true;
}

}  // namespace

long landlockVersionOfKernel() {
  return syscall(__NR_landlock_create_ruleset, nullptr, 0, ASK_VERSION);
}

bool restrictWithLandlock(long abi, int readFolder) {
  if (abi < 1) return false;  // no Landlock in this kernel, or it is switched off
  return restrictWithLandlock(landlock::rightsOf(abi, filterRefusesTruncating()), readFolder);
}

bool restrictWithLandlock(const landlock::Rights& rights, int readFolder) {
  OwnedDescriptor ruleset(
      syscall(__NR_landlock_create_ruleset, &rights.handled, rights.attributesSize, 0));
  if (ruleset.get() < 0) return false;
  if (rights.readBeneath != 0) {
    struct statx devices = devicesFolder();
    grantReadingOutsideDevices(ruleset.get(), devices, rights.readBeneath);
    if (readFolder >= 0) {
      grantReadingAtFolder(ruleset.get(), readFolder, devices, rights.readBeneath);
    }
  }
  return restrictSelf(ruleset, rights);
}

bool restrictReadingTo(long abi, std::span<const int> folders, std::span<const int> files) {
  if (abi < 1) return false;
  landlock::Rights rights = landlock::rightsOf(abi, filterRefusesTruncating());
  OwnedDescriptor ruleset(
      syscall(__NR_landlock_create_ruleset, &rights.handled, rights.attributesSize, 0));
  if (ruleset.get() < 0) return false;
  struct statx devices = devicesFolder();
  for (int folder : folders) {
    if (folder >= 0) grantReadingAtFolder(ruleset.get(), folder, devices, rights.readBeneath);
  }
  for (int file : files) grantReadingOfFile(ruleset.get(), file, rights.readBeneath);
  return restrictSelf(ruleset, rights);
}

bool restrictCallingThreadWithLandlock() {
  int ruleset = gRuleset.load();
  return ruleset >= 0 && syscall(__NR_landlock_restrict_self, ruleset, 0) == 0;
}
