// The three calls made on every message: open by name from the folder, read,
// close. The C library makes these points where a thread may be cancelled,
// which in a process with threads costs two atomic updates of the thread's
// state around each call; readers are never cancelled, so where the system
// allows, the calls go to the kernel directly.
#pragma once

#include <sys/types.h>

#include <cstddef>

int openMessageAt(int folder, const char* name, int flags);
ssize_t readMessageBytes(int fd, char* buffer, std::size_t size);
void closeMessage(int fd);

// Asks that reading the open file `fd` leave its access time as it was; the
// system allows that only to the file's owner (and where it has no such
// request, to nobody): otherwise reading goes on as before.
void keepAccessTime(int fd);

// What the name leads to, open for nothing but a confinement's rule (its
// status can be asked); -1 where the system has no such opening.
int openTargetForRule(int folder, const char* name);
