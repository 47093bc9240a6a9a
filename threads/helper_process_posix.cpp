// Helper processes on POSIX: fork(2) without exec, a pipe, and an anonymous
// shared mapping. How the helper learns that this process has ended is the
// platform's (helper_end_*.cpp).
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "descriptors/close_descriptors.h"
#include "threads/helper_end.h"
#include "threads/helper_process.h"

namespace {

// Standard input, output and error read and write nothing.
bool nothingOnStandardStreams() {
  int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (dup2(null, fd) < 0) return false;
  }
  if (null > 2) close(null);
  return true;
}

// A descriptor the pipe got where a standard stream was closed is moved above
// them: there it would be taken for that stream, and in the helper it would
// be replaced by /dev/null.
bool aboveStandardStreams(int& fd) {
  if (fd > 2) return true;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  fd = moved;
  return moved >= 0;
}

}  // namespace

std::unique_ptr<SharedMemory> SharedMemory::make(std::size_t size) {
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) return nullptr;
  return std::make_unique<SharedMemory>(data, size);
}

SharedMemory::~SharedMemory() {
  munmap(data_, size_);
}

std::unique_ptr<HelperProcess> HelperProcess::start(const std::function<void(int)>& serve,
                                                    int inherited) {
  int ends[2];
  if (pipe(ends) != 0) return nullptr;
  bool placed = aboveStandardStreams(ends[0]);
  placed = aboveStandardStreams(ends[1]) && placed;
  if (!placed) {
    for (int fd : ends) {
      if (fd >= 0) close(fd);
    }
    return nullptr;
  }
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    close(ends[0]);
    close(ends[1]);
    return nullptr;
  }
  if (pid == 0) {
    // The helper: it must not outlive this process, and holds nothing of it.
    if (!endWithParent(parent) || !nothingOnStandardStreams()) _exit(127);
    const int keep[] = {ends[1], inherited};
    closeDescriptorsExcept(keep);
    serve(ends[1]);
    _exit(127);
  }
  close(ends[1]);
  (void)fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  return std::make_unique<HelperProcess>(pid, ends[0]);
}

HelperProcess::~HelperProcess() {
  endHelper(pid_);
  close(input_);
}
