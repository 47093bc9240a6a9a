// Whether a folder's calls need watching at all.
#pragma once

#include <string>

// True only where it is sure, without a call that could wait on the folder,
// that `path` is a folder on a file system kept on a block device of this
// machine (a disk), which answers or fails but does not go silent as a
// network or FUSE file system can. False wherever it cannot tell.
bool folderOnLocalDisk(const std::string& path);
