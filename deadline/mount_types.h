// Which file systems answer from this machine, told from the kernel's own
// list of mounts (the text of /proc/self/mountinfo), without a request to any
// of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The file-system type of the mount with ID `mountId` in `mountinfo`; none
// where it is not listed or its line cannot be read.
std::optional<std::string> mountTypeOf(std::string_view mountinfo, unsigned long mountId);

// True for file systems kept on this machine's disks or in its memory, which
// answer or fail but do not go silent: ext4, xfs, btrfs, zfs, tmpfs, overlay
// and their kin. False for every other type, network and FUSE ones (a
// "fuse.*" type, whatever its server says it is) among them.
bool answersLocally(std::string_view fileSystemType);

// A folder's mount as the kernel's caches describe it (statx).
struct CachedMount {
  unsigned deviceMajor = 0;
  std::optional<unsigned long> mountId;  // none on a kernel before 5.8
};

// Whether the folder on `mount` answers locally, by its mount's type in
// `mountinfo`. Only where the kernel gives no mount ID does a block device
// (a major number other than 0) stand for a disk.
bool mountAnswersLocally(std::string_view mountinfo, const CachedMount& mount);
