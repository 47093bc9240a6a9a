#include "console/descriptor_output.h"

#include "console/console_stream.h"

namespace {

class DescriptorSink : public OutputSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  bool write(std::string_view bytes, int& error) override {
    while (!bytes.empty()) {
      long n = writeSome(fd_, bytes.data(), bytes.size(), error);
      if (n < 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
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
