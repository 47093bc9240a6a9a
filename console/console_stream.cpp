#include "console/console_stream.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "console/utf8.h"

namespace {

bool isControl(unsigned char byte) {
  return (byte < 0x20 && byte != '\t') || (byte >= 0x7f && byte <= 0x9f);
}

bool isPrintableAscii(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7f;
}

// Whether any of the eight bytes in `word` is below 0x20 or above 0x7E: the
// high bit of a byte's difference from 0x20 (where the byte itself lacks it),
// or of its sum with 1, is set exactly then.
bool anyNotPrintable(std::uint64_t word) {
  constexpr std::uint64_t ONES = 0x0101010101010101;
  constexpr std::uint64_t HIGHS = 0x8080808080808080;
  std::uint64_t below = (word - ONES * 0x20) & ~word;
  std::uint64_t above = (word + ONES) | word;
  return ((below | above) & HIGHS) != 0;
}

// How much of `s` is printable ASCII from its start, which is most of what
// mail holds and passes as it is. Looked at eight bytes at a time.
std::size_t printablePrefix(std::string_view s) {
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= s.size(); i += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, s.data() + i, sizeof word);
    if (anyNotPrintable(word)) break;
  }
  while (i < s.size() && isPrintableAscii(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

}  // namespace

ConsoleStream& ConsoleStream::textMaskingControls(std::string_view s) {
  std::size_t start = pending_.size();
  text(s);
  if (failed_) return *this;
  std::size_t printable = printablePrefix(s);
  if (printable == s.size()) return *this;
  maskControls(start, printable);
  if (codeset_.encoding != Encoding::utf8) {
    converted_.clear();
    encodeFromUtf8(codeset_, std::string_view(pending_).substr(start), converted_);
    pending_.replace(start, std::string::npos, converted_);
  }
  return *this;
}

void ConsoleStream::maskControls(std::size_t start, std::size_t printable) {
  // The rest in one pass, in place: a masked C1 character in UTF-8 becomes
  // one "?", so the text only shrinks.
  std::string_view value(pending_.data() + start, pending_.size() - start);
  std::size_t to = start + printable;
  for (std::size_t i = printable; i < value.size();) {
    auto byte = static_cast<unsigned char>(value[i]);
    if (byte < 0x80) {  // most of what mail holds
      pending_[to++] = isControl(byte) ? '?' : value[i];
      ++i;
      continue;
    }
    std::size_t length = utf8SequenceLength(value.substr(i));
    if (length == 2 && static_cast<unsigned char>(value[i]) == 0xc2 &&
        static_cast<unsigned char>(value[i + 1]) <= 0x9f) {
      pending_[to++] = '?';
    } else if (length > 1) {
      for (std::size_t k = 0; k < length; ++k) pending_[to++] = value[i + k];
    } else {
      length = 1;
      pending_[to++] = isControl(static_cast<unsigned char>(value[i])) ? '?' : value[i];
    }
    i += length;
  }
  pending_.resize(to);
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

ConsoleStream& ConsoleStream::lineBreak() {
  return text("\n");
}

void ConsoleStream::flush() {
  if (pending_.empty() || failed_) return;
  if (!sink_.write(pending_, error_)) failed_ = true;
  pending_.clear();
}
