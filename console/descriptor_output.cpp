#include "console/descriptor_output.h"

#include <cerrno>

#include "console/console_stream.h"

namespace {

// A descriptor whose open file description is non-blocking (a shell may
// leave a shared terminal so) answers a full pipe, or a terminal held by
// Ctrl-S, with EAGAIN; its flags are shared, so they are left as they are.
bool wouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}

class DescriptorSink : public OutputSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  bool write(std::string_view bytes, int& error) override { return writeAll(fd_, bytes, error); }

 private:
  int fd_;
};

}  // namespace

bool writeAll(int fd, std::string_view bytes, int& error) {
  while (!bytes.empty()) {
    long n = writeSome(fd, bytes.data(), bytes.size(), error);
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (error != EINTR && !(wouldBlock(error) && waitUntilWritable(fd))) {
      return false;
    }
  }
  return true;
}

OutputSink& standardOutputSink() {
  static DescriptorSink sink(STANDARD_OUTPUT);
  return sink;
}

OutputSink& standardErrorSink() {
  static DescriptorSink sink(STANDARD_ERROR);
  return sink;
}
