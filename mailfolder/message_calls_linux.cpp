#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "mailfolder/message_calls.h"

// O_LARGEFILE as the C library's openat adds it: on a 32-bit system a file
// over 2 GiB opens.
int openMessageAt(int folder, const char* name, int flags) {
  return static_cast<int>(syscall(SYS_openat, folder, name, flags | O_LARGEFILE));
}

ssize_t readMessageBytes(int fd, char* buffer, std::size_t size) {
  return syscall(SYS_read, fd, buffer, size);
}

void closeMessage(int fd) {
  syscall(SYS_close, fd);
}

// O_NOATIME set on the open file rather than asked at the open: an open
// that fails with EPERM (a file of another owner) would have to be made
// again, and nothing has been read yet either way.
void keepAccessTime(int fd) {
  (void)fcntl(fd, F_SETFL, O_NOATIME);
}

int openTargetForRule(int folder, const char* name) {
  return openat(folder, name, O_PATH | O_CLOEXEC);
}
