#include <fcntl.h>
#include <unistd.h>

#include "mailfolder/message_calls.h"

int openMessageAt(int folder, const char* name, int flags) {
  return openat(folder, name, flags);
}

ssize_t readMessageBytes(int fd, char* buffer, std::size_t size) {
  return read(fd, buffer, size);
}

void closeMessage(int fd) {
  close(fd);
}

// Elsewhere there is no such request: a reader can only leave the file as
// it was in every other way.
void keepAccessTime(int) {}

int openTargetForRule(int, const char*) {
  return -1;  // no confinement here needs one
}
