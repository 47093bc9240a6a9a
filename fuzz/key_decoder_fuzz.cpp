// Terminal bytes from anything: every press the decoder gives is a valid code,
// it never gives more presses than it was pushed bytes, and once the escape
// timeout has passed no sequence is left open.
#include <cstdint>
#include <cstdlib>

#include "console/key_decoder.h"

namespace {

void check(const KeyPress& key) {
  if (key.code < 0 || key.code > 255) std::abort();
  if (key.scanCode < -1 || key.scanCode > 255) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first eight ninths are the bytes; each bit of the rest tells whether
  // the escape timeout passes after the byte of the same place.
  std::size_t bytes = size - size / 9;
  KeyDecoder decoder;
  std::size_t presses = 0;
  auto take = [&] {
    while (auto key = decoder.next()) {
      check(*key);
      ++presses;
    }
  };
  for (std::size_t i = 0; i < bytes; ++i) {
    decoder.push(data[i]);
    take();
    std::size_t flag = bytes + i / 8;
    if (flag < size && (data[flag] >> (i % 8) & 1) != 0) {
      decoder.flush();
      take();
    }
    if (presses > i + 1) std::abort();
  }
  decoder.flush();
  take();
  if (decoder.inSequence() || presses > bytes) std::abort();
  return 0;
}
