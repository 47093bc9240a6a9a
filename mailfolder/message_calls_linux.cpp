#include <sys/syscall.h>
#include <unistd.h>

#include "mailfolder/message_calls.h"

int openMessageAt(int folder, const char* name, int flags) {
  return static_cast<int>(syscall(SYS_openat, folder, name, flags));
}

ssize_t readMessageBytes(int fd, char* buffer, std::size_t size) {
  return syscall(SYS_read, fd, buffer, size);
}

void closeMessage(int fd) {
  syscall(SYS_close, fd);
}
