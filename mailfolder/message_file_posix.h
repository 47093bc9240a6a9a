// What both kinds of folder do on POSIX with a folder's entries: tell a
// regular file, and open one for reading. Before following a symbolic link,
// which may lead to another file system, each says so to the watch over its
// calls.
#pragma once

#include <dirent.h>

#include <memory>
#include <vector>

#include "headers/message_file.h"

// Whether the entry of the folder open as `folder` is a regular file (a
// symbolic link counts when its target is one). The entry's type tells in
// most cases; a link or an unknown type needs a look at what the name leads
// to. `linked`, when given, takes a descriptor (O_PATH) of a link's target
// that is a regular file.
bool isRegularFile(int folder, const dirent& entry, std::vector<int>* linked = nullptr);

// Closes the descriptors `isRegularFile` kept.
void closeLinked(std::vector<int>& linked);

// Opens `name` in the folder open as `folder` for reading without waiting on
// it; nullptr when it cannot be opened. Its type is checked only if it needs
// a second read, which its ReadLimit bounds.
std::unique_ptr<MessageFile> openMessageFile(int folder, const char* name);
