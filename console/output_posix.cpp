// Standard output and standard error on POSIX: plain write(2), retried after
// signals and short writes. Newlines go out as they are.
#include <unistd.h>
#include <cerrno>

#include "console/console_stream.h"

namespace {

class DescriptorSink : public OutputSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  bool write(std::string_view bytes, int& error) override {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        error = errno;
        return false;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

 private:
  int fd_;
};

}  // namespace

OutputSink& standardOutputSink() {
  static DescriptorSink sink(STDOUT_FILENO);
  return sink;
}

OutputSink& standardErrorSink() {
  static DescriptorSink sink(STDERR_FILENO);
  return sink;
}
