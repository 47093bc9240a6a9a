// Whether a folder's calls may go unanswered.
#pragma once

#include <span>
#include <string>

// True only where it is sure, without a request to any file system, that
// every one of `paths` (folders or files, after their links) that exists is
// on a file system of this machine's disks or memory (ext4, btrfs, tmpfs,
// overlay, ...), which answers or fails but does not go silent as a network
// or FUSE file system can, and that one of them exists. A path the caches
// know to be absent counts for nothing; one they cannot tell of makes it
// false.
bool onLocalDisks(std::span<const std::string> paths);
