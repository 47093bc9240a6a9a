#include "headers/bounded_text.h"

#include "console/utf8.h"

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
