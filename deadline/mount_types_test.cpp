#include "deadline/mount_types.h"

#include <gtest/gtest.h>

namespace {

// Lines as the kernel writes them, with and without optional fields.
constexpr std::string_view MOUNTS =
    "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
    "23 22 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
    "40 22 0:35 / /home rw,relatime shared:20 master:3 - nfs4 srv:/home rw,vers=4.2\n"
    "41 40 0:36 / /home/ann/remote rw,nosuid - fuse.sshfs ann@far: rw,user_id=1000\n"
    "42 22 0:37 /@home /data rw - btrfs /dev/sda3 rw,space_cache=v2\n"
    "43 22 0:38 / /run/user/1000 rw - tmpfs tmpfs rw,size=100k\n"
    "44 22 0:39 / /merged rw - overlay overlay rw,lowerdir=/a\n"
    "45 22 0:40 / /broken rw shared:4\n"
    "146 22 0:41 / /mnt/9 rw - 9p share rw,trans=virtio\n";

TEST(MountTypes, AMountIsFoundByItsIdWhateverItsOptionalFields) {
  struct Case {
    unsigned long id;
    std::optional<std::string> type;
  };
  const Case cases[] = {
      {22, "ext4"},
      {40, "nfs4"},
      {41, "fuse.sshfs"},
      {42, "btrfs"},
      {43, "tmpfs"},
      {146, "9p"},
      {45, std::nullopt},  // no separator: the line cannot be
                           // read
      {4, std::nullopt},   // not a prefix of 40 or 41
      {14, std::nullopt},  // nor a suffix of 146
      {999, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mountTypeOf(MOUNTS, c.id), c.type) << c.id;
  }
  EXPECT_EQ(mountTypeOf("", 22), std::nullopt);
  EXPECT_EQ(mountTypeOf("22 1 259:2 / / rw -", 22), std::nullopt);
  EXPECT_EQ(mountTypeOf("22 1 259:2 / / rw - xfs /dev/sda1 rw", 22), "xfs");  // no line feed
}

// A block device alone says nothing: a FUSE server can sit on one (fuseblk)
// and go silent like any other. The mount's type decides wherever the kernel
// names the mount.
TEST(MountTypes, AFolderAnswersLocallyByItsMountsType) {
  const std::string mounts =
      std::string(MOUNTS) + "47 22 8:17 / /media/usb rw - fuseblk /dev/sdb1 rw,user_id=0\n";
  struct Case {
    CachedMount mount;
    bool local;
  };
  const Case cases[] = {
      {{259, 22}, true},           // ext4 on a disk
      {{8, 47}, false},            // a FUSE server on a disk
      {{0, 42}, true},             // btrfs: no device number of its own
      {{0, 40}, false},            // nfs4
      {{8, 999}, false},           // not listed: cannot tell
      {{8, std::nullopt}, true},   // a kernel without mount IDs: a block device
      {{0, std::nullopt}, false},  // and nothing else
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mountAnswersLocally(mounts, c.mount), c.local)
        << c.mount.deviceMajor << " " << c.mount.mountId.value_or(0);
  }
}

TEST(MountTypes, OnlyDisksAndMemoryAnswerLocally) {
  for (const char* local : {"ext4", "xfs", "btrfs", "zfs", "f2fs", "tmpfs", "ramfs", "overlay"}) {
    EXPECT_TRUE(answersLocally(local)) << local;
  }
  for (const char* far :
       {"nfs", "nfs4", "cifs", "smb3", "9p", "ceph", "afs", "fuse", "fuseblk", "fuse.sshfs",
        "fuse.rclone", "glusterfs", "lustre", "", "ext4x", "ext", "EXT4"}) {
    EXPECT_FALSE(answersLocally(far)) << far;
  }
}

}  // namespace
