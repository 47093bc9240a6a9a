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

namespace {

bool isContinuation(unsigned byte, unsigned low = 0x80, unsigned high = 0xbf) {
  return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence (shortest form, no surrogates,
// at most U+10FFFF) that starts `s` at `i`, or 0 when none does.
std::size_t sequenceLength(std::string_view s, std::size_t i) {
  auto at = [&](std::size_t k) -> unsigned {
    return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u;
  };
  unsigned lead = at(0);
  // The second byte's range depends on the lead; the later ones are plain.
  unsigned low = 0x80, high = 0xbf;
  std::size_t length = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (!isContinuation(at(1), low, high)) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!isContinuation(at(k))) return 0;
  }
  return length;
}

bool isControl(unsigned char byte) {
  return (byte < 0x20 && byte != '\t') || (byte >= 0x7f && byte <= 0x9f);
}

}  // namespace

ConsoleStream& ConsoleStream::textMaskingControls(std::string_view s) {
  std::size_t start = pending_.size();
  text(s);
  if (failed_) return *this;
  // One pass, in place: a masked C1 character in UTF-8 becomes one "?", so
  // the text only shrinks.
  std::string_view value(pending_.data() + start, pending_.size() - start);
  std::size_t to = start;
  for (std::size_t i = 0; i < value.size();) {
    std::size_t length = sequenceLength(value, i);
    if (length == 2 && static_cast<unsigned char>(value[i]) == 0xc2 &&
        static_cast<unsigned char>(value[i + 1]) <= 0x9f) {
      pending_[to++] = '?';
    } else if (length > 0) {
      for (std::size_t k = 0; k < length; ++k) pending_[to++] = value[i + k];
    } else {
      length = 1;
      pending_[to++] = isControl(static_cast<unsigned char>(value[i])) ? '?' : value[i];
    }
    i += length;
  }
  pending_.resize(to);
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
