#include "headers/bounded_text.h"

#include "console/utf8.h"

void BoundedText::codePoint(char32_t c) {
  char bytes[4];
  std::size_t n = 0;
  if (c < 0x80) {
    bytes[n++] = static_cast<char>(c);
  } else if (c < 0x800) {
    bytes[n++] = static_cast<char>(0xc0 | (c >> 6));
    bytes[n++] = static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    bytes[n++] = static_cast<char>(0xe0 | (c >> 12));
    bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    bytes[n++] = static_cast<char>(0x80 | (c & 0x3f));
  } else {
    bytes[n++] = static_cast<char>(0xf0 | (c >> 18));
    bytes[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    bytes[n++] = static_cast<char>(0x80 | (c & 0x3f));
  }
  character(std::string_view(bytes, n));
}

void BoundedText::text(std::string_view bytes) {
  if (full_) return;
  std::size_t room = limit_ - out_.size();
  if (bytes.size() <= room) {
    out_.append(bytes);
    return;
  }
  // The first byte left out continues a sequence: its lead is left out too.
  std::size_t cut = room;
  for (int back = 0;
       back < 3 && cut > 0 && isUtf8Continuation(static_cast<unsigned char>(bytes[cut])); ++back) {
    --cut;
  }
  if (isUtf8Continuation(static_cast<unsigned char>(bytes[cut])) ||
      utf8LengthFromLead(static_cast<unsigned char>(bytes[cut])) <= 1) {
    cut = room;
  }
  out_.append(bytes.substr(0, cut));
  full_ = true;
}
