// gb18030 (also read for GBK's labels) and Big5.
#include <algorithm>

#include "encoding/decoders.h"

// Returns 0 where a four-byte pointer has no code point: in the gap between the two blocks of
// ranges or past the last one. Pointer 189000 opens the second block, at U+10000.
char32_t gb18030RangesCodePoint(std::uint32_t pointer) {
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return 0;
  if (pointer == 7457) return 0xE7C7;
  const std::uint32_t* end = GB18030_RANGE_POINTERS + GB18030_RANGES_SIZE;
  // upper_bound finds the first range that starts above the pointer, so the one before it holds
  // the pointer. The table must ascend and start at 0, or the step back would leave it.
  const std::uint32_t* last = std::upper_bound(GB18030_RANGE_POINTERS, end, pointer) - 1;
  auto at = static_cast<std::size_t>(last - GB18030_RANGE_POINTERS);
  return GB18030_RANGE_CODE_POINTS[at] + pointer - *last;
}

// Bytes one to three of a sequence are `first`, `second`, `third`. Bytes the
// standard gives back to be read again are always the last ones read, so
// giving them back is stepping back over them.
void decodeGb18030(std::string_view bytes, std::string& out) {
  unsigned char first = 0, second = 0, third = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    if (third != 0) {
      if (!inRange(byte, 0x30, 0x39)) {
        first = second = third = 0;
        // The loop's ++i follows, so reading resumes at `second`. 81 30 81 41 gives "?" for the
        // first 81, then "0", then the pair 81 41.
        i -= 3;  // second, third and this byte are read again
        out.push_back(UNMAPPED);
        continue;
      }
      // Bytes two and four have 10 values, byte three 126. For 90 30 81 30 this is 15 * 10 * 126 *
      // 10 = 189000.
      std::uint32_t pointer =
          ((static_cast<std::uint32_t>(first - 0x81) * 10 + (second - 0x30)) * 126 +
           (third - 0x81)) *
              10 +
          (byte - 0x30);
      first = second = third = 0;
      char32_t point = gb18030RangesCodePoint(pointer);
      if (point == 0) {
        out.push_back(UNMAPPED);
      } else {
        appendUtf8(out, point);
      }
      continue;
    }
    if (second != 0) {
      if (inRange(byte, 0x81, 0xFE)) {
        third = byte;
        continue;
      }
      first = second = 0;
      i -= 2;  // second and this byte are read again
      out.push_back(UNMAPPED);
      continue;
    }
    if (first != 0) {
      if (inRange(byte, 0x30, 0x39)) {
        second = byte;
        continue;
      }
      unsigned char lead = first;
      first = 0;
      char32_t point = 0;
      if (inRange(byte, 0x40, 0x7E) || inRange(byte, 0x80, 0xFE)) {
        // 0x7F is no trail byte: 0x7E gives 62 and 0x80 gives 63, which makes 190 trails to a
        // lead. The largest pointer is 125 * 190 + 189 = 23939, and GB18030 must reach that far,
        // as no size is checked here.
        unsigned offset = byte < 0x7F ? 0x40 : 0x41;
        std::size_t pointer = static_cast<std::size_t>(lead - 0x81) * 190 + (byte - offset);
        point = GB18030[pointer];
      }
      endPair(out, point, byte, i);
      continue;
    }
    if (isAscii(byte)) {
      out.push_back(static_cast<char>(byte));
    } else if (byte == 0x80) {
      appendUtf8(out, 0x20AC);
    } else if (inRange(byte, 0x81, 0xFE)) {
      first = byte;
    } else {
      out.push_back(UNMAPPED);
    }
  }
  // `first` stays set while `second` and `third` are, so this one test covers a cut after one, two
  // or three bytes, with one "?" for all of them.
  if (first != 0) out.push_back(UNMAPPED);
}

void decodeBig5(std::string_view bytes, std::string& out) {
  unsigned char lead = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    if (lead != 0) {
      unsigned char first = lead;
      lead = 0;
      char32_t point = 0;
      if (inRange(byte, 0x40, 0x7E) || inRange(byte, 0xA1, 0xFE)) {
        // The trails come in two runs, 0x40 to 0x7E and 0xA1 to 0xFE. The second offset closes the
        // gap: 0x7E gives 62, 0xA1 gives 63, 157 in all.
        unsigned offset = byte < 0x7F ? 0x40 : 0x62;
        std::size_t pointer = static_cast<std::size_t>(first - 0x81) * 157 + (byte - offset);
        // Four pointers stand for a letter and a combining mark.
        switch (pointer) {
          // Reached by 88 62: 7 * 157 + 34 = 1133. These cases skip the table, since `point` can
          // carry just one code point.
          case 1133:
            out.append("\u00CA\u0304");
            continue;
          case 1135:
            out.append("\u00CA\u030C");
            continue;
          case 1164:
            out.append("\u00EA\u0304");
            continue;
          case 1166:
            out.append("\u00EA\u030C");
            continue;
          default:
            break;
        }
        if (pointer < BIG5_SIZE && BIG5[pointer] != 0) {
          point = BIG5[pointer];
          // One bit for each pointer tells whether the character lies in plane 2: pointer 1001
          // reads bit 1 of byte 125.
          if ((BIG5_PLANE_2[pointer / 8] >> (pointer % 8)) & 1) point += 0x20000;
        }
      }
      endPair(out, point, byte, i);
      continue;
    }
    if (isAscii(byte)) {
      out.push_back(static_cast<char>(byte));
    } else if (inRange(byte, 0x81, 0xFE)) {
      lead = byte;
    } else {
      out.push_back(UNMAPPED);
    }
  }
  if (lead != 0) out.push_back(UNMAPPED);
}
