#include "console/console_stream.h"

#include <charconv>

void ConsoleStream::prepare() {
  if (tie_ != nullptr) tie_->flush();
}

ConsoleStream& ConsoleStream::text(std::string_view s) {
  prepare();
  if (!failed_) pending_.append(s);
  return *this;
}

ConsoleStream& ConsoleStream::textMaskingControls(std::string_view s) {
  std::size_t start = pending_.size();
  text(s);
  if (failed_) return *this;
  // Written without a branch over plain pointers, so that the compiler can
  // handle many bytes at a time.
  for (char *at = pending_.data() + start, *end = pending_.data() + pending_.size(); at != end;
       ++at) {
    auto byte = static_cast<unsigned char>(*at);
    bool control = (byte < 0x20 && byte != '\t') || byte == 0x7f;
    *at = control ? '?' : *at;
  }
  return *this;
}

ConsoleStream& ConsoleStream::number(unsigned long n) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, n);
  return text(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

ConsoleStream& ConsoleStream::lineEnd() {
  text("\n");
  flush();
  return *this;
}

void ConsoleStream::flush() {
  if (pending_.empty() || failed_) return;
  if (!sink_.write(pending_, error_)) failed_ = true;
  pending_.clear();
}
