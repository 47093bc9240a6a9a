// Header values from anyone, decoded as a subject and as a sender: the
// decoder must not crash nor read past its input (the bytes are copied to a
// buffer of exactly their size, which AddressSanitizer guards), must keep to
// its limit, and must give UTF-8 wherever its input is UTF-8: a decoded word
// is UTF-8 by construction, and text outside words is copied as it stands.
// The first byte picks the limit, so that cuts fall everywhere.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "console/utf8.h"
#include "headers/encoded_words.h"

namespace {

bool isUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t length = utf8SequenceLength(s.substr(i));
    if (length == 0) return false;
    i += length;
  }
  return true;
}

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t limit = data[0] % 2 == 0 ? 998 : data[0] / 2;
  auto bytes = std::make_unique<char[]>(size - 1);
  for (std::size_t i = 1; i < size; ++i) bytes[i - 1] = static_cast<char>(data[i]);
  std::string_view raw(bytes.get(), size - 1);
  bool inputIsUtf8 = isUtf8(raw);

  std::string text;
  decodeText(raw, text, limit);
  check(text.size() <= limit);
  check(!inputIsUtf8 || isUtf8(text));

  std::string sender;
  decodeAddressField(raw, sender, limit);
  check(sender.size() <= limit);
  check(!inputIsUtf8 || isUtf8(sender));
  // Nothing that is no word changes: a field without "=?" comes out as it
  // went in, up to the limit.
  if (raw.find("=?") == std::string_view::npos && raw.size() <= limit) {
    check(text == raw && sender == raw);
  }
  return 0;
}
