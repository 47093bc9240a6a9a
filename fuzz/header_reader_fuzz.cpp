// Message bytes from anyone, read as new mail and as an Internet message,
// their raw bytes in the encoding the second byte picks: the readers must not
// crash, the new-mail reader must give the same values however the bytes are
// split into blocks, its values never hold a byte the format drops or ends a
// line with, an Internet message's no TAB, and all are well-formed UTF-8.
// Shown, a value holds no control character other than TAB, neither as a
// byte nor in UTF-8, and none in the encoding's own codeset either.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/console_stream.h"
#include "console/utf8.h"
#include "encoding/encode.h"
#include "encoding/labels.h"
#include "headers/internet_headers.h"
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

bool isUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t length = utf8SequenceLength(s.substr(i));
    if (length == 0) return false;
    i += length;
  }
  return true;
}

void checkShown(std::string_view value, Encoding encoding) {
  StringSink inCodeset;
  {
    ConsoleStream stream(inCodeset);
    stream.setOutputCodeset(outputCodesetFor(encodingName(encoding)));
    stream.textMaskingControls(value);
  }
  for (char c : inCodeset.written) {
    auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t') || b == 0x7f) std::abort();
  }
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

// A raw byte is at most three bytes of UTF-8. `dropped`: the bytes the
// format drops or ends a line with.
void check(const std::string& value, std::size_t limit, Encoding encoding,
           std::string_view dropped) {
  if (value.size() > 3 * limit) std::abort();
  if (value.find_first_of(dropped) != std::string::npos) std::abort();
  if (!isUtf8(value)) std::abort();
  checkShown(value, encoding);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t step = data[0] % 16 + 1;
  auto encoding = static_cast<Encoding>(data[1] % ENCODING_COUNT);
  std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

  MessageSummary whole;
  MemoryMessageFile file(bytes);
  readNewMailHeaders(file, whole, encoding);

  MessageSummary pieces;
  HeaderReader reader(pieces, encoding);
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    if (!reader.feed(bytes.substr(at, step))) break;
  }
  reader.finish();

  if (whole.date != pieces.date || whole.subject != pieces.subject || whole.from != pieces.from) {
    std::abort();
  }
  constexpr std::size_t NEW_MAIL_LIMIT = LINE_BUFFER_SIZE - 1 - VALUE_COLUMN;
  for (const std::string* value : {&whole.date, &whole.subject, &whole.from}) {
    check(*value, NEW_MAIL_LIMIT, encoding, std::string_view("\r\n\x1a\0", 4));
  }

  MessageSummary internet;
  MemoryMessageFile again(bytes);
  readInternetHeaders(again, internet, encoding);
  for (const std::string* value : {&internet.date, &internet.subject, &internet.from}) {
    // A TAB is shown as a space; a decoded line feed is left to the masking.
    check(*value, FIELD_LIMIT, encoding, "\t");
  }
  return 0;
}
