// UTF-8, UTF-16 and the single-byte encodings.
#include "encoding/decoders.h"

namespace {

unsigned char byteAt(std::string_view bytes, std::size_t i) {
  return static_cast<unsigned char>(bytes[i]);
}

}  // namespace

// A sequence broken off by a byte that cannot continue it is one "?", and
// that byte is read again as the start of what follows.
void decodeUtf8(std::string_view bytes, std::string& out) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char lead = byteAt(bytes, i);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    std::size_t needed = 0;
    // The bounds for the next byte. They are narrowed just for the byte after E0, ED, F0 or F4, to
    // refuse overlong forms, surrogates and values above U+10FFFF, and widen again after it. ED A0
    // 80 thus breaks at A0, and A0 and 80 are each refused as leads: three "?" in all.
    unsigned char lower = 0x80, upper = 0xBF;
    char32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
      c = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      if (lead == 0xE0) lower = 0xA0;
      if (lead == 0xED) upper = 0x9F;
      needed = 2;
      c = lead & 0xFu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      if (lead == 0xF0) lower = 0x90;
      if (lead == 0xF4) upper = 0x8F;
      needed = 3;
      c = lead & 0x7u;
    } else {
      out.push_back(UNMAPPED);
      ++i;
      continue;
    }
    // Moving past the lead before anything can fail ensures that a broken sequence still advances
    // the loop.
    std::size_t start = i++;
    std::size_t seen = 0;
    while (seen < needed && i < bytes.size()) {
      unsigned char byte = byteAt(bytes, i);
      if (byte < lower || byte > upper) break;
      lower = 0x80;
      upper = 0xBF;
      c = (c << 6) | (byte & 0x3Fu);
      ++seen;
      ++i;
    }
    if (seen < needed) {
      out.push_back(UNMAPPED);
      continue;
    }
    // The bytes have passed as valid UTF-8, so they are copied as they stand; the 1 is the lead.
    out.append(bytes.substr(start, needed + 1));
  }
}

void decodeUtf16(std::string_view bytes, bool bigEndian, std::string& out) {
  char32_t leadSurrogate = 0;
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    unsigned first = byteAt(bytes, i), second = byteAt(bytes, i + 1);
    char32_t unit = bigEndian ? (first << 8) | second : (second << 8) | first;
    if (leadSurrogate != 0) {
      char32_t lead = leadSurrogate;
      leadSurrogate = 0;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        appendUtf8(out, 0x10000 + ((lead - 0xD800) << 10) + (unit - 0xDC00));
        continue;
      }
      out.push_back(UNMAPPED);  // and the unit is read on its own
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      leadSurrogate = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out.push_back(UNMAPPED);
    } else {
      appendUtf8(out, unit);
    }
  }
  // An unpaired high surrogate and an odd last byte can both be left over; together they still
  // give one "?".
  if (leadSurrogate != 0 || i < bytes.size()) out.push_back(UNMAPPED);
}

void decodeSingleByte(Encoding encoding, std::string_view bytes, std::string& out) {
  // The tables follow the enum's order from FIRST_SINGLE_BYTE on, so `encoding` must be a
  // single-byte one, or this reads outside the array. Each table covers bytes 0x80 to 0xFF, with 0
  // for unassigned.
  const std::uint16_t* index = SINGLE_BYTE_INDEX[static_cast<std::size_t>(encoding) -
                                                 static_cast<std::size_t>(FIRST_SINGLE_BYTE)];
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else if (char32_t point = index[byte - 0x80]; point != 0) {
      appendUtf8(out, point);
    } else {
      out.push_back(UNMAPPED);
    }
  }
}
