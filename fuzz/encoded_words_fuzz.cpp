// Header values from anyone, decoded as a subject and as a sender, and as
// text in one of the built-in encodings: no decoder may crash nor read past
// its input (the bytes are copied to a buffer of exactly their size, which
// AddressSanitizer guards), the words' decoder must keep to its limit, and
// every output is well-formed UTF-8, whatever the input. The first byte
// picks the limit, so that cuts fall everywhere, the second the encoding: the
// fallback for raw bytes, and the one the text is decoded from, then written
// back in.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "console/utf8.h"
#include "encoding/decode.h"
#include "encoding/encode.h"
#include "encoding/labels.h"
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
  if (size < 2) return 0;
  std::size_t limit = data[0] % 2 == 0 ? 998 : data[0] / 2;
  auto encoding = static_cast<Encoding>(data[1] % ENCODING_COUNT);
  auto bytes = std::make_unique<char[]>(size - 2);
  for (std::size_t i = 2; i < size; ++i) bytes[i - 2] = static_cast<char>(data[i]);
  std::string_view raw(bytes.get(), size - 2);

  std::string text;
  decodeText(raw, text, limit, encoding);
  check(text.size() <= limit);
  check(isUtf8(text));

  std::string sender;
  decodeAddressField(raw, sender, limit, encoding);
  check(sender.size() <= limit);
  check(isUtf8(sender));
  // Nothing that is no word changes: a UTF-8 field without "=?" comes out as
  // it went in, up to the limit.
  if (raw.find("=?") == std::string_view::npos && raw.size() <= limit && isUtf8(raw)) {
    check(text == raw && sender == raw);
  }

  std::string decoded;
  decodeToUtf8(encoding, raw, decoded);
  check(isUtf8(decoded));
  // Written back in that encoding, where a terminal can use it: ASCII stays
  // ASCII, and nothing becomes a control byte that was not one.
  std::string written;
  encodeFromUtf8(outputCodesetFor(encodingName(encoding)), decoded, written);
  std::size_t controlsIn = 0, controlsOut = 0;
  for (char c : decoded) controlsIn += static_cast<unsigned char>(c) < 0x20 ? 1 : 0;
  for (char c : written) controlsOut += static_cast<unsigned char>(c) < 0x20 ? 1 : 0;
  check(controlsIn == controlsOut);
  return 0;
}
