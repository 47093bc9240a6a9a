// Whether a folder's calls may go unanswered.
#pragma once

#include <string>

// True only where it is sure, without a request to the folder's file system,
// that `path` (a folder or a file) is on a file system of this machine's disks or memory (ext4,
// btrfs, tmpfs, overlay, ...), which answers or fails but does not go silent
// as a network or FUSE file system can. False wherever it cannot tell.
bool folderOnLocalDisk(const std::string& path);
