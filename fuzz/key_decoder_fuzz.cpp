// Terminal bytes from anything: every press the decoder gives is a valid code,
// it never gives more presses than it was given bytes, and once the escape
// timeout has passed no sequence is left open.
#include <cstdint>
#include <cstdlib>

#include "console/key_decoder.h"

namespace {

void check(const KeyPress& key) {
  if (key.first < 0 || key.first > 255) std::abort();
  if (key.second < -1 || key.second > 255) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first half are the bytes; each bit of the second half tells whether
  // the escape timeout passes after the byte of the same place.
  std::size_t bytes = size - size / 9;
  KeyDecoder decoder;
  std::size_t presses = 0;
  auto take = [&](std::optional<KeyPress> key) {
    if (!key) return;
    check(*key);
    ++presses;
  };
  for (std::size_t i = 0; i < bytes; ++i) {
    take(decoder.feed(data[i]));
    take(decoder.takeQueued());
    std::size_t flag = bytes + i / 8;
    if (flag < size && (data[flag] >> (i % 8) & 1) != 0) take(decoder.timeout());
    if (presses > i + 1) std::abort();
  }
  take(decoder.timeout());
  if (decoder.inSequence() || presses > bytes) std::abort();
  return 0;
}
