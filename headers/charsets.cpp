/*
 * Turns text in a handful of mail charsets into UTF-8, written to a bounded output. A name is
 * first matched to a charset, ignoring case; the bytes are then converted under that charset,
 * UTF-8 by whole sequences and the others byte by byte. What cannot be converted becomes "?", so
 * bad input never stops the conversion. Both loops end early once the output is full.
 */
#include "headers/charsets.h"

#include <cstdint>

#include "console/utf8.h"

namespace {

// Marks a byte without a character. Zero can serve because no byte of 0x80 or above maps to U+0000
// in these sets.
constexpr char16_t UNDEFINED = 0;

// ISO-8859-2 from 0xa0
constexpr char16_t LATIN_2[96] = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, 0x00A8, 0x0160, 0x015E, 0x0164,
    0x0179, 0x00AD, 0x017D, 0x017B, 0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170,
    0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};
// ISO-8859-15 from 0xa0
constexpr char16_t LATIN_9[96] = {
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x20AC, 0x00A5, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x00AA, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x017D, 0x00B5, 0x00B6, 0x00B7,
    0x017E, 0x00B9, 0x00BA, 0x00BB, 0x0152, 0x0153, 0x0178, 0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x00C3,
    0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB,
    0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3,
    0x00F4, 0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};
// Windows-1252 from 0x80
constexpr char16_t WINDOWS_1252[32] = {
    0x20AC,    UNDEFINED, 0x201A, 0x0192, 0x201E, 0x2026,    0x2020, 0x2021,
    0x02C6,    0x2030,    0x0160, 0x2039, 0x0152, UNDEFINED, 0x017D, UNDEFINED,
    UNDEFINED, 0x2018,    0x2019, 0x201C, 0x201D, 0x2022,    0x2013, 0x2014,
    0x02DC,    0x2122,    0x0161, 0x203A, 0x0153, UNDEFINED, 0x017E, 0x0178,
};

char foldCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only `name` is folded, so `known` must already be in lower case or it never matches.
bool sameName(std::string_view name, std::string_view known) {
  if (name.size() != known.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (foldCase(name[i]) != known[i]) return false;
  }
  return true;
}

struct CharsetName {
  std::string_view name;
  Charset charset;
};

// The registered names and the aliases mail is seen with.
constexpr CharsetName NAMES[] = {
    {"utf-8", Charset::utf8},
    {"utf8", Charset::utf8},
    {"us-ascii", Charset::usAscii},
    {"ascii", Charset::usAscii},
    {"iso-8859-1", Charset::latin1},
    {"iso8859-1", Charset::latin1},
    {"latin1", Charset::latin1},
    {"iso-8859-2", Charset::latin2},
    {"iso8859-2", Charset::latin2},
    {"latin2", Charset::latin2},
    {"iso-8859-15", Charset::latin9},
    {"iso8859-15", Charset::latin9},
    {"latin-9", Charset::latin9},
    {"latin9", Charset::latin9},
    {"windows-1252", Charset::windows1252},
    {"cp1252", Charset::windows1252},
};

// The code point of a byte of 0x80 or above in a single-byte set.
char32_t highByte(Charset charset, unsigned char byte) {
  // The tables start at different bytes, so each index is taken from its table's first byte: in
  // latin9, 0xA4 is entry 4, U+20AC. Latin2 and latin9 bytes 0x80-0x9F stand for themselves, as
  // windows1252 bytes from 0xA0 do. Charsets not listed, usAscii and unknown among them, have no
  // high characters.
  switch (charset) {
    case Charset::latin1:
      return byte;
    case Charset::latin2:
      return byte >= 0xa0 ? LATIN_2[byte - 0xa0] : byte;
    case Charset::latin9:
      return byte >= 0xa0 ? LATIN_9[byte - 0xa0] : byte;
    case Charset::windows1252:
      return byte < 0xa0 ? WINDOWS_1252[byte - 0x80] : byte;
    default:
      return UNDEFINED;
  }
}

void appendUtf8Text(std::string_view bytes, BoundedText& out) {
  std::size_t i = 0;
  while (i < bytes.size() && !out.full()) {
    // A zero length means no well-formed sequence starts here. Skipping just one byte lets the
    // next valid character be found again: 41 FF 42 gives "A?B".
    std::size_t length = utf8SequenceLength(bytes.substr(i));
    if (length == 0) {
      out.character("?");
      ++i;
    } else {
      out.character(bytes.substr(i, length));
      i += length;
    }
  }
}

}  // namespace

Charset findCharset(std::string_view name) {
  // An encoded word may carry a language after the charset, as in "utf-8*en"; it is cut off before
  // the comparison. Without a "*", find gives npos and the whole name stays.
  name = name.substr(0, name.find('*'));
  for (const CharsetName& known : NAMES) {
    if (sameName(name, known.name)) return known.charset;
  }
  return Charset::unknown;
}

void appendAsUtf8(Charset charset, std::string_view bytes, BoundedText& out) {
  if (charset == Charset::utf8) {
    appendUtf8Text(bytes, out);
    return;
  }
  for (char c : bytes) {
    if (out.full()) return;
    auto byte = static_cast<unsigned char>(c);
    char32_t point = byte < 0x80 ? byte : highByte(charset, byte);
    // A real NUL byte also has the code point 0, so the byte is tested too and NUL passes through
    // as a character. With windows1252, 0x80 gives U+20AC and 0x81 gives "?". An unknown charset
    // still keeps its ASCII bytes.
    if (point == UNDEFINED && byte != 0) {
      out.character("?");
    } else {
      out.codePoint(point);
    }
  }
}
