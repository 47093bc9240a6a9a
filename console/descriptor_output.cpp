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
  // Everything is written, or one real error is returned: interrupted,
  // short and would-block writes go on with the rest.
  bool write(std::string_view bytes, int& error) override {
    while (!bytes.empty()) {
      long n = writeSome(fd_, bytes.data(), bytes.size(), error);
      if (n >= 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (error != EINTR && !(wouldBlock(error) && waitUntilWritable(fd_))) {
        return false;
      }
    }
    return true;
  }

 private:
  int fd_;
};

}  // namespace

OutputSink& standardOutputSink() {
  static DescriptorSink sink(STANDARD_OUTPUT);
  return sink;
}

OutputSink& standardErrorSink() {
  static DescriptorSink sink(STANDARD_ERROR);
  return sink;
}
