// A descriptor owned by one scope: closed when it ends, unless released.
#pragma once

#include <unistd.h>

class OwnedDescriptor {
 public:
  explicit OwnedDescriptor(long fd) : fd_(static_cast<int>(fd)) {}
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
  ~OwnedDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  // The descriptor, no longer closed here.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the one held and holds `fd` instead.
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};
