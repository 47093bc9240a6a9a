// Landlock on Linux: a ruleset that handles every right to change the file
// system that the running kernel knows and grants none of them anywhere.
// Reading is not handled, so it stays open everywhere: a link in the folder
// may lead outside it. Rights are checked when a file is opened, so the
// descriptors already held (standard output, the terminal) keep working.
#include <linux/landlock.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

#include "sandbox/linux_layers.h"

// What older kernel headers lack; the values are the kernel's and never change.
#ifndef LANDLOCK_CREATE_RULESET_VERSION
#define LANDLOCK_CREATE_RULESET_VERSION (1U << 0)
#endif
#ifndef LANDLOCK_ACCESS_FS_REFER
#define LANDLOCK_ACCESS_FS_REFER (1ULL << 13)
#endif
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#ifndef __NR_landlock_create_ruleset
#define __NR_landlock_create_ruleset 444
#define __NR_landlock_restrict_self 446
#endif

namespace {

// The ruleset's first field, which every Landlock version reads; the kernel
// takes the size given, so later fields need not exist here.
struct RulesetAttributes {
  std::uint64_t handledAccessFs;
};

// Rights of the first version: writing a file's content, and making and
// removing every kind of entry (a rename or link is a make plus a remove).
constexpr std::uint64_t FIRST_WRITE_RIGHTS =
    LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
    LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
    LANDLOCK_ACCESS_FS_MAKE_SYM;

// The rights to change the file system that Landlock version `abi` knows.
// The first version refuses every link or rename across folders by itself;
// the second makes that a right (REFER), the third adds truncating.
std::uint64_t writeRightsOf(long abi) {
  std::uint64_t rights = FIRST_WRITE_RIGHTS;
  if (abi >= 2) rights |= LANDLOCK_ACCESS_FS_REFER;
  if (abi >= 3) rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
  return rights;
}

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

}  // namespace

bool restrictFileSystemWrites() {
  long abi = syscall(__NR_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (abi < 1) return false;  // no Landlock in this kernel, or it is switched off
  RulesetAttributes attributes{writeRightsOf(abi)};
  Descriptor ruleset(syscall(__NR_landlock_create_ruleset, &attributes, sizeof attributes, 0));
  if (ruleset.get() < 0) return false;
  return syscall(__NR_landlock_restrict_self, ruleset.get(), 0) == 0;
}
