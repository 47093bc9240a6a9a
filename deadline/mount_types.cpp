#include "deadline/mount_types.h"

#include <array>
#include <charconv>

namespace {

// Types whose every request is served by this machine's kernel: disks and
// memory, and the stacking ones over them. Anything else, a type added to
// the kernel later included, is not trusted to answer.
constexpr std::array<std::string_view, 22> LOCAL_TYPES = {
    "ext4",     "ext3",     "ext2",   "xfs",   "btrfs",   "zfs",     "f2fs",  "jfs",
    "reiserfs", "bcachefs", "nilfs2", "vfat",  "msdos",   "exfat",   "ntfs3", "hfsplus",
    "udf",      "iso9660",  "tmpfs",  "ramfs", "overlay", "squashfs"};

std::string_view nextField(std::string_view& line) {
  std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    line = {};
    return {};
  }
  line.remove_prefix(start);
  std::size_t end = line.find(' ');
  std::string_view field = line.substr(0, end);
  line.remove_prefix(end == std::string_view::npos ? line.size() : end);
  return field;
}

// A line: mount ID, parent ID, major:minor, root, mount point, options,
// optional fields up to a lone "-", then the type, the source and more.
std::optional<std::string> typeOfLine(std::string_view line, unsigned long mountId) {
  std::string_view id = nextField(line);
  unsigned long value = 0;
  auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
  if (error != std::errc() || end != id.data() + id.size() || value != mountId) return std::nullopt;
  while (!line.empty()) {
    if (nextField(line) == "-") {
      std::string_view type = nextField(line);
      if (type.empty()) return std::nullopt;
      return std::string(type);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> mountTypeOf(std::string_view mountinfo, unsigned long mountId) {
  while (!mountinfo.empty()) {
    std::size_t end = mountinfo.find('\n');
    std::string_view line = mountinfo.substr(0, end);
    mountinfo.remove_prefix(end == std::string_view::npos ? mountinfo.size() : end + 1);
    if (std::optional<std::string> type = typeOfLine(line, mountId)) return type;
  }
  return std::nullopt;
}

bool answersLocally(std::string_view fileSystemType) {
  for (std::string_view local : LOCAL_TYPES) {
    if (fileSystemType == local) return true;
  }
  return false;
}

bool mountAnswersLocally(std::string_view mountinfo, const CachedMount& mount) {
  if (!mount.mountId) return mount.deviceMajor != 0;
  std::optional<std::string> type = mountTypeOf(mountinfo, *mount.mountId);
  return type && answersLocally(*type);
}
