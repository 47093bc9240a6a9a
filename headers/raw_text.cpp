/*
 * Makes header text UTF-8, either appended to a bounded text or in place. Plain ASCII needs no
 * conversion; other text is built in the caller's scratch string by convert.
 */
#include "headers/raw_text.h"

#include "console/utf8.h"
#include "encoding/decode.h"
#include "encoding/labels.h"

namespace {

bool isAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool isUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t length = utf8SequenceLength(s.substr(i));
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// `raw` as UTF-8 into `converted`, which is emptied first.
void convert(std::string_view raw, Encoding fallback, std::string& converted) {
  converted.clear();
  if (!isSingleByte(fallback)) {
    if (isUtf8(raw)) {
      converted.assign(raw);
    } else {
      decodeToUtf8(fallback, raw, converted);
    }
    return;
  }
  // Each place is judged alone: in "caf\xe9 \xc3\xa9" the lone E9 is decoded with the fallback,
  // and C3 A9 is kept.
  for (std::size_t i = 0; i < raw.size();) {
    std::size_t length = utf8SequenceLength(raw.substr(i));
    if (length > 0) {
      converted.append(raw.substr(i, length));
      i += length;
    } else {
      decodeToUtf8(fallback, raw.substr(i, 1), converted);
      ++i;
    }
  }
}

}  // namespace

void appendRawText(std::string_view raw, Encoding fallback, BoundedText& out,
                   std::string& scratch) {
  if (isAscii(raw)) {
    out.text(raw);
    return;
  }
  convert(raw, fallback, scratch);
  out.text(scratch);
}

void rawTextToUtf8(std::string& value, Encoding fallback, std::string& scratch) {
  if (isAscii(value)) return;
  convert(value, fallback, scratch);
  // The swap leaves the old storage in scratch for reuse, so value and scratch must be different
  // strings.
  value.swap(scratch);
}
