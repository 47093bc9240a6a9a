/*
 * Reads an mbox through a descriptor that openMboxFile checks and then hands to a PosixMboxFile,
 * which closes it when destroyed. The size is the one fstat gave at opening and does not change.
 */
#include "mailfolder/mbox_file_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "mailfolder/message_calls.h"

namespace {

class PosixMboxFile : public MboxFile {
 public:
  PosixMboxFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  PosixMboxFile(const PosixMboxFile&) = delete;
  PosixMboxFile& operator=(const PosixMboxFile&) = delete;
  ~PosixMboxFile() override { close(fd_); }

  std::uint64_t size() const override { return size_; }

  long readAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    while (true) {
      // pread takes its own offset and leaves the descriptor's alone, so threads sharing the file
      // do not move each other's place.
      ssize_t n = pread(fd_, buffer, size, static_cast<off_t>(offset));
      if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
  }

  int descriptor() const override { return fd_; }

 private:
  int fd_;
  std::uint64_t size_;
};

}  // namespace

std::unique_ptr<MboxFile> openMboxFile(const std::string& path) {
  // O_NONBLOCK: a file replaced by a FIFO since it was looked at must not
  // hold us; O_NOCTTY: nor may a terminal become ours.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status {};
  // Asked of the descriptor, not the path, so the file judged is the one that will be read.
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return nullptr;
  }
  keepAccessTime(fd);
  return std::make_unique<PosixMboxFile>(
      fd, static_cast<std::uint64_t>(status.st_size > 0 ? status.st_size : 0));
}
