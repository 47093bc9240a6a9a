// Message bytes from anyone: the reader must not crash, must give the same
// values however the bytes are split into blocks, and its values never hold
// a byte the format drops or ends a line with. Shown, a value holds no
// control character other than TAB, neither as a byte nor in UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/console_stream.h"

#include "headers/message_headers.h"
#include "tests/test_doubles.h"

namespace {

// The code point of the well-formed UTF-8 sequence at the start of `s`, and
// its length; length 0 when there is none. Decodes by the bits, then rejects
// overlong forms, surrogates and values past U+10FFFF.
struct Decoded {
  std::uint32_t codePoint = 0;
  std::size_t length = 0;
};

Decoded decode(std::string_view s) {
  auto byte = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i]));
  };
  std::uint32_t lead = byte(0);
  std::size_t length = lead >= 0xf0 && lead < 0xf8 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
  if (length == 0 || lead >= 0xf8 || s.size() < length) return {};
  std::uint32_t codePoint = lead & (0x7fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return {};
    codePoint = codePoint << 6 | (byte(i) & 0x3f);
  }
  constexpr std::uint32_t SHORTEST[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < SHORTEST[length] || codePoint > 0x10ffff) return {};
  if (codePoint >= 0xd800 && codePoint <= 0xdfff) return {};
  return {codePoint, length};
}

void checkShown(std::string_view value) {
  StringSink sink;
  {
    ConsoleStream stream(sink);
    stream.textMaskingControls(value);
  }
  std::string_view shown = sink.written;
  while (!shown.empty()) {
    Decoded d = decode(shown);
    if (d.length > 0) {
      if (d.codePoint <= 0x9f) std::abort();
      shown.remove_prefix(d.length);
      continue;
    }
    auto b = static_cast<unsigned char>(shown.front());
    if ((b < 0x20 && b != '\t') || (b >= 0x7f && b <= 0x9f)) std::abort();
    shown.remove_prefix(1);
  }
}

void check(const std::string& value) {
  if (value.size() > LINE_BUFFER_SIZE - 1 - VALUE_COLUMN) std::abort();
  if (value.find_first_of(std::string_view("\r\n\x1a\0", 4)) != std::string::npos) std::abort();
  checkShown(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t step = data[0] % 16 + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  MessageSummary whole;
  MemoryMessageFile file(bytes);
  readMessageHeaders(file, whole);

  MessageSummary pieces;
  HeaderReader reader(pieces);
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    if (!reader.feed(bytes.substr(at, step))) break;
  }
  reader.finish();

  if (whole.date != pieces.date || whole.subject != pieces.subject || whole.from != pieces.from) {
    std::abort();
  }
  check(whole.date);
  check(whole.subject);
  check(whole.from);
  return 0;
}
