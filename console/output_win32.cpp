// Standard output and standard error on Windows: the C runtime's descriptors
// in text mode, which write each newline as CR LF, as the console expects.
#include <io.h>
#include <cerrno>

#include "console/console_stream.h"

namespace {

constexpr std::size_t LARGEST_WRITE = 1u << 30;

class DescriptorSink : public OutputSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  bool write(std::string_view bytes, int& error) override {
    while (!bytes.empty()) {
      auto chunk = static_cast<unsigned int>(std::min(bytes.size(), LARGEST_WRITE));
      int n = _write(fd_, bytes.data(), chunk);
      if (n < 0) {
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
  static DescriptorSink sink(1);
  return sink;
}

OutputSink& standardErrorSink() {
  static DescriptorSink sink(2);
  return sink;
}
