#include "mailfolder/message_file_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "deadline/call_record.h"
#include "mailfolder/message_calls.h"
#include "mailfolder/read_limit.h"

namespace {

// Reads an opened message, as far as its ReadLimit lets it: a file that
// turns out not to be regular is read no further.
class DescriptorFile : public MessageFile {
 public:
  explicit DescriptorFile(int fd) : fd_(fd) {}
  DescriptorFile(const DescriptorFile&) = delete;
  DescriptorFile& operator=(const DescriptorFile&) = delete;
  ~DescriptorFile() override { closeMessage(fd_); }

  long read(char* buffer, std::size_t size) override {
    if (limit_.wantsSize() && !takeSize()) return -1;
    size = limit_.beginRead(size);
    if (size == 0) return 0;
    while (true) {
      ssize_t n = readMessageBytes(fd_, buffer, size);
      if (n > 0) limit_.count(static_cast<std::size_t>(n));
      if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
  }

 private:
  bool takeSize() {
    struct stat status {};
    if (fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
      limit_.stopHere();
      return false;
    }
    limit_.limitTo(static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0)));
    return true;
  }

  int fd_;
  ReadLimit limit_;
};

}  // namespace

bool isRegularFile(int folder, const dirent& entry, std::vector<int>* linked) {
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat status {};
  if (entry.d_type == DT_UNKNOWN) {
    if (fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISLNK(status.st_mode)) return S_ISREG(status.st_mode);
  }
  CallRecord::beforeReachingElsewhere();
  if (linked == nullptr) {
    return fstatat(folder, entry.d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
  }
  int target = openTargetForRule(folder, entry.d_name);
  if (target < 0) return fstatat(folder, entry.d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
  if (fstat(target, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(target);
    return false;
  }
  linked->push_back(target);
  return true;
}

void closeLinked(std::vector<int>& linked) {
  for (int fd : linked) close(fd);
  linked.clear();
}

std::unique_ptr<MessageFile> openMessageFile(int folder, const char* name) {
  // O_NONBLOCK: a file replaced by a FIFO since the search must not hold us.
  constexpr int FLAGS = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = openMessageAt(folder, name, FLAGS | O_NOFOLLOW);
  // A link refuses O_NOFOLLOW (ELOOP; EMLINK or EFTYPE on some BSDs): only
  // then is the name opened again, following it. A file that vanished or
  // may not be read fails the same way twice, so it is not tried again.
  if (fd < 0 && errno != ENOENT && errno != EACCES) {
    CallRecord::beforeReachingElsewhere();
    fd = openMessageAt(folder, name, FLAGS);
  }
  if (fd < 0) return nullptr;
  return std::make_unique<DescriptorFile>(fd);
}
