/*
 * Turns UTF-8 into the bytes of a terminal's codeset, one code point at a time. A locale's codeset
 * name is first resolved to an OutputCodeset, which falls back to UTF-8; encodeFromUtf8 then
 * copies ASCII through and hands other code points to a single-byte or a multi-byte encoder. The
 * encoders search the decoders' own tables backwards: single-byte ones by a scan, the larger ones
 * through sorted reverse indexes that are built on first use and kept. An encoder that has no
 * bytes for a character returns false before writing anything, and the caller then writes "?".
 */
#include "encoding/encode.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "encoding/ascii.h"
#include "encoding/decoders.h"
#include "encoding/labels.h"

namespace {

// Larger than any value four UTF-8 bytes can carry, so it cannot be mistaken for a decoded
// character.
constexpr char32_t NOT_UTF8 = 0xFFFFFFFF;

// The next code point of well-formed UTF-8 at `i`, which moves past it; a
// byte outside well-formed UTF-8 gives NOT_UTF8.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = byte(i);
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // The length is checked against the end here, before the loop below reads the continuation
  // bytes. The caller must make sure that `i` is inside the text. A failure moves on by one byte
  // only, so whatever follows the bad byte gets its own reading.
  if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4 || i + length > s.size())) {
    ++i;
    return NOT_UTF8;
  }
  char32_t c = length == 1   ? lead
               : length == 2 ? lead & 0x1Fu
               : length == 3 ? lead & 0xFu
                             : lead & 0x7u;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return NOT_UTF8;
    }
    c = (c << 6) | (byte(i + k) & 0x3Fu);
  }
  i += length;
  return c;
}

// An index looked up by code point: pointers sorted by their code points,
// built the first time an encoder needs it.
class ReverseIndex {
 public:
  // Each entry packs the code point in the high 32 bits and the pointer in the low 32, so a plain
  // sort orders by code point and then by pointer. Empty cells are left out. `plane2` holds one
  // bit per pointer for characters that do not fit the 16-bit cells: a cell of 0x00CC with its bit
  // set stands for U+200CC.
  ReverseIndex(const std::uint16_t* index, std::size_t size, const std::uint8_t* plane2 = nullptr) {
    for (std::size_t p = 0; p < size; ++p) {
      if (index[p] == 0) continue;
      std::uint64_t point = index[p];
      if (plane2 != nullptr && ((plane2[p / 8] >> (p % 8)) & 1)) point += 0x20000;
      entries_.push_back((point << 32) | p);
    }
    std::sort(entries_.begin(), entries_.end());
  }

  // The first pointer for `c` that `allowed` lets through, or the last one.
  template <typename Allowed>
  std::optional<std::size_t> pointer(char32_t c, bool last, Allowed allowed) const {
    // The two bounds enclose the entries whose high half is `c`, whatever their pointers; with
    // none, the range is empty and the result is nullopt.
    auto from = std::lower_bound(entries_.begin(), entries_.end(), std::uint64_t{c} << 32);
    auto to = std::lower_bound(from, entries_.end(), std::uint64_t{c + 1} << 32);
    std::optional<std::size_t> found;
    for (auto at = from; at != to; ++at) {
      auto p = static_cast<std::size_t>(*at & 0xFFFFFFFF);
      if (!allowed(p)) continue;
      found = p;
      // Pointers rise within the range, so stopping at once gives the lowest one allowed, and
      // going on to the end leaves the highest in `found`.
      if (!last) break;
    }
    return found;
  }
  std::optional<std::size_t> pointer(char32_t c) const {
    return pointer(c, false, [](std::size_t) { return true; });
  }

 private:
  std::vector<std::uint64_t> entries_;
};

// Sorting a table is costly, so this and the three functions below each build their index once, in
// a function-local static that lasts until the program ends.
const ReverseIndex& jis0208() {
  static const ReverseIndex index(JIS0208, JIS0208_SIZE);
  return index;
}
const ReverseIndex& eucKr() {
  static const ReverseIndex index(EUC_KR, EUC_KR_SIZE);
  return index;
}
const ReverseIndex& gb18030() {
  static const ReverseIndex index(GB18030, GB18030_SIZE);
  return index;
}
const ReverseIndex& big5() {
  static const ReverseIndex index(BIG5, BIG5_SIZE, BIG5_PLANE_2);
  return index;
}

void put(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value));
}

bool encodeSingleByte(const OutputCodeset& codeset, char32_t c, std::string& out) {
  const std::uint16_t* index = SINGLE_BYTE_INDEX[static_cast<std::size_t>(codeset.encoding) -
                                                 static_cast<std::size_t>(FIRST_SINGLE_BYTE)];
  // Starting at 0x20 makes 0xA0 the lowest byte an ISO codeset can get. Unassigned cells hold 0
  // and cannot match, as callers pass no `c` below 0x80.
  for (unsigned b = codeset.isoOnly ? 0x20 : 0; b < 128; ++b) {
    if (index[b] == c) {
      put(out, 0x80 + b);
      return true;
    }
  }
  return false;
}

// gb18030's four bytes for a code point outside its two-byte index.
void encodeGb18030Ranges(char32_t c, std::string& out) {
  std::uint32_t pointer;
  if (c == 0xE7C7) {
    pointer = 7457;
  } else {
    const std::uint32_t* end = GB18030_RANGE_CODE_POINTS + GB18030_RANGES_SIZE;
    // upper_bound finds the first range that starts after `c`; the one before it holds `c`, and
    // the distance from its start is added to its pointer.
    const std::uint32_t* last = std::upper_bound(GB18030_RANGE_CODE_POINTS, end, c) - 1;
    auto at = static_cast<std::size_t>(last - GB18030_RANGE_CODE_POINTS);
    pointer = GB18030_RANGE_POINTERS[at] + c - *last;
  }
  // The pointer is split into digits of base 10, 126 and 10 below the first byte. 7457 gives 0, 5,
  // 115 and 7, written 81 35 F4 37.
  put(out, pointer / 12600 + 0x81);
  pointer %= 12600;
  put(out, pointer / 1260 + 0x30);
  pointer %= 1260;
  put(out, pointer / 10 + 0x81);
  put(out, pointer % 10 + 0x30);
}

bool encodeMultiByte(Encoding encoding, char32_t c, std::string& out) {
  switch (encoding) {
    case Encoding::gbk:
    case Encoding::gb18030: {
      // Refused ahead of the lookup, as gb18030 would otherwise fall through to the four-byte
      // ranges, which refuse nothing.
      if (c == 0xE5E5) return false;
      if (encoding == Encoding::gbk && c == 0x20AC) {
        put(out, 0x80);
        return true;
      }
      if (auto p = gb18030().pointer(c)) {
        unsigned trail = static_cast<unsigned>(*p % 190);
        put(out, static_cast<unsigned>(*p / 190 + 0x81));
        // Trail bytes skip 0x7F: 62 is written as 0x7E and 63 as 0x80.
        put(out, trail + (trail < 0x3F ? 0x40 : 0x41));
        return true;
      }
      if (encoding == Encoding::gbk) return false;
      encodeGb18030Ranges(c, out);
      return true;
    }
    case Encoding::big5: {
      // Pointers below this are Hong Kong's additions, which Big5 proper lacks.
      constexpr std::size_t FIRST = std::size_t{0xA1 - 0x81} * 157;
      // These six have more than one pointer, and Big5 writes them with the last. U+5341 becomes
      // A4 51, pointer 35 * 157 + 17 = 5512.
      bool last =
          c == 0x2550 || c == 0x255E || c == 0x2561 || c == 0x256A || c == 0x5341 || c == 0x5345;
      auto p = big5().pointer(c, last, [](std::size_t q) { return q >= FIRST; });
      if (!p) return false;
      unsigned trail = static_cast<unsigned>(*p % 157);
      put(out, static_cast<unsigned>(*p / 157 + 0x81));
      // Here the gap is wider: 62 is 0x7E and 63 is 0xA1.
      put(out, trail + (trail < 0x3F ? 0x40 : 0x62));
      return true;
    }
    case Encoding::eucJp:
    case Encoding::shiftJis: {
      bool shift = encoding == Encoding::shiftJis;
      if (c == 0xA5) {
        put(out, 0x5C);
        return true;
      }
      if (c == 0x203E) {
        put(out, 0x7E);
        return true;
      }
      if (c >= 0xFF61 && c <= 0xFF9F) {
        // Half-width katakana are one byte in Shift_JIS and need the 8E prefix in EUC-JP: U+FF71
        // is B1 or 8E B1.
        if (!shift) put(out, 0x8E);
        put(out, c - 0xFF61 + 0xA1);
        return true;
      }
      // The minus sign is looked up as the full-width hyphen-minus, which gives A1 DD in EUC-JP.
      if (c == 0x2212) c = 0xFF0D;
      auto p = jis0208().pointer(c, false, [shift](std::size_t q) {
        return !shift || q < 8272 || q > 8835;  // NEC's duplicates, which Shift_JIS skips
      });
      if (!p) return false;
      if (!shift) {
        put(out, static_cast<unsigned>(*p / 94 + 0xA1));
        put(out, static_cast<unsigned>(*p % 94 + 0xA1));
        return true;
      }
      unsigned lead = static_cast<unsigned>(*p / 188);
      unsigned trail = static_cast<unsigned>(*p % 188);
      // Leads jump from 0x9F to 0xE0, leaving the bytes between to half-width katakana.
      put(out, lead + (lead < 0x1F ? 0x81 : 0xC1));
      put(out, trail + (trail < 0x3F ? 0x40 : 0x41));
      return true;
    }
    case Encoding::eucKr: {
      auto p = eucKr().pointer(c);
      if (!p) return false;
      put(out, static_cast<unsigned>(*p / 190 + 0x81));
      put(out, static_cast<unsigned>(*p % 190 + 0x41));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

OutputCodeset outputCodesetFor(std::string_view codesetName) {
  // glibc's name for the C locale's ASCII is a label of windows-1252, which
  // would write bytes a C locale's terminal never asked for.
  if (codesetName.empty() || startsIgnoringCase(codesetName, "ansi_x3.4-1968")) return {};
  std::optional<Encoding> encoding = encodingForLabel(codesetName);
  if (!encoding) return {};
  switch (*encoding) {
    case Encoding::utf8:
    case Encoding::iso2022Jp:
    case Encoding::replacement:
    case Encoding::utf16Be:
    case Encoding::utf16Le:
    case Encoding::xUserDefined:
      return {};
    default:
      break;
  }
  // The spelling has to be checked, since the lookup has already turned "ISO-8859-1" into
  // windows-1252.
  bool iso = startsIgnoringCase(codesetName, "iso-8859") ||
             startsIgnoringCase(codesetName, "iso8859") ||
             startsIgnoringCase(codesetName, "iso_8859");
  return {*encoding, iso};
}

void encodeFromUtf8(const OutputCodeset& codeset, std::string_view utf8, std::string& out) {
  if (codeset.encoding == Encoding::utf8) {
    out.append(utf8);
    return;
  }
  // No increment here: nextCodePoint moves `i` by at least one byte, even on failure.
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = nextCodePoint(utf8, i);
    if (c < 0x80) {
      put(out, c);
      continue;
    }
    bool written = c != NOT_UTF8 &&
                   (isSingleByte(codeset.encoding) ? encodeSingleByte(codeset, c, out)
                                                   : encodeMultiByte(codeset.encoding, c, out));
    if (!written) out.push_back(UNMAPPED);
  }
}
