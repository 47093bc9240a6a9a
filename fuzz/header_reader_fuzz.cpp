// Message bytes from anyone: the reader must not crash, must give the same
// values however the bytes are split into blocks, and its values never hold
// a byte the format drops or ends a line with.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "headers/message_headers.h"
#include "tests/test_doubles.h"

namespace {

void check(const std::string& value) {
  if (value.size() > LINE_BUFFER_SIZE - 1 - VALUE_COLUMN) std::abort();
  if (value.find_first_of(std::string_view("\r\n\x1a\0", 4)) != std::string::npos) std::abort();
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
