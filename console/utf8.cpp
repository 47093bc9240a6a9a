#include "console/utf8.h"

std::size_t utf8LengthFromLead(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;
}

bool isUtf8Continuation(unsigned char byte) {
  return byte >= 0x80 && byte <= 0xbf;
}

std::size_t utf8SequenceLength(std::string_view bytes) {
  if (bytes.empty()) return 0;
  auto at = [&](std::size_t k) -> unsigned char {
    return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0;
  };
  unsigned char lead = at(0);
  std::size_t length = utf8LengthFromLead(lead);
  if (length <= 1) return length;
  // The second byte's range depends on the lead (no overlong forms, no
  // surrogates, nothing beyond U+10FFFF); the later ones are plain.
  unsigned char low = 0x80, high = 0xbf;
  if (lead == 0xe0) low = 0xa0;
  if (lead == 0xed) high = 0x9f;
  if (lead == 0xf0) low = 0x90;
  if (lead == 0xf4) high = 0x8f;
  if (at(1) < low || at(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!isUtf8Continuation(at(k))) return 0;
  }
  return length;
}
