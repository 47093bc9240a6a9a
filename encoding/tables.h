// Written by encoding/generate_tables.py from encoding/whatwg/; do not edit.
#pragma once

#include <cstddef>
#include <cstdint>

// Every encoding of the standard the tables come from.
enum class Encoding : std::uint8_t {
  utf8,          // UTF-8
  ibm866,        // IBM866
  iso8859_2,     // ISO-8859-2
  iso8859_3,     // ISO-8859-3
  iso8859_4,     // ISO-8859-4
  iso8859_5,     // ISO-8859-5
  iso8859_6,     // ISO-8859-6
  iso8859_7,     // ISO-8859-7
  iso8859_8,     // ISO-8859-8
  iso8859_8i,    // ISO-8859-8-I
  iso8859_10,    // ISO-8859-10
  iso8859_13,    // ISO-8859-13
  iso8859_14,    // ISO-8859-14
  iso8859_15,    // ISO-8859-15
  iso8859_16,    // ISO-8859-16
  koi8R,         // KOI8-R
  koi8U,         // KOI8-U
  macintosh,     // macintosh
  windows874,    // windows-874
  windows1250,   // windows-1250
  windows1251,   // windows-1251
  windows1252,   // windows-1252
  windows1253,   // windows-1253
  windows1254,   // windows-1254
  windows1255,   // windows-1255
  windows1256,   // windows-1256
  windows1257,   // windows-1257
  windows1258,   // windows-1258
  xMacCyrillic,  // x-mac-cyrillic
  gbk,           // GBK
  gb18030,       // gb18030
  big5,          // Big5
  eucJp,         // EUC-JP
  iso2022Jp,     // ISO-2022-JP
  shiftJis,      // Shift_JIS
  eucKr,         // EUC-KR
  replacement,   // replacement
  utf16Be,       // UTF-16BE
  utf16Le,       // UTF-16LE
  xUserDefined,  // x-user-defined
};

constexpr std::size_t ENCODING_COUNT = 40;
constexpr Encoding FIRST_SINGLE_BYTE = Encoding::ibm866;
constexpr Encoding LAST_SINGLE_BYTE = Encoding::xMacCyrillic;

// The code points of bytes 0x80-0xFF, by single-byte encoding from
// FIRST_SINGLE_BYTE; 0 where a byte has none.
extern const std::uint16_t SINGLE_BYTE_INDEX[28][128];

// The multi-byte indexes, code points by pointer; 0 where a pointer has
// none. Big5's code points beyond U+FFFF are in plane 2: BIG5_PLANE_2
// holds one bit per pointer, set for those.
constexpr std::size_t JIS0208_SIZE = 11104;
extern const std::uint16_t JIS0208[JIS0208_SIZE];
constexpr std::size_t JIS0212_SIZE = 7211;
extern const std::uint16_t JIS0212[JIS0212_SIZE];
constexpr std::size_t EUC_KR_SIZE = 23750;
extern const std::uint16_t EUC_KR[EUC_KR_SIZE];
constexpr std::size_t GB18030_SIZE = 23940;
extern const std::uint16_t GB18030[GB18030_SIZE];
extern const std::uint8_t BIG5_PLANE_2[2473];
constexpr std::size_t BIG5_SIZE = 19782;
extern const std::uint16_t BIG5[BIG5_SIZE];
constexpr std::size_t ISO_2022_JP_KATAKANA_SIZE = 63;
extern const std::uint16_t ISO_2022_JP_KATAKANA[ISO_2022_JP_KATAKANA_SIZE];

// gb18030's four-byte ranges: the first pointer of each range and its
// code point, in order.
constexpr std::size_t GB18030_RANGES_SIZE = 207;
extern const std::uint32_t GB18030_RANGE_POINTERS[GB18030_RANGES_SIZE];
extern const std::uint32_t GB18030_RANGE_CODE_POINTS[GB18030_RANGES_SIZE];

// The labels, in byte order, as one text: each names its encoding by
// its offset into LABEL_TEXT and its length.
struct EncodingLabel {
  std::uint16_t offset;
  std::uint8_t length;
  Encoding encoding;
};
constexpr std::size_t LABEL_COUNT = 228;
extern const char LABEL_TEXT[2478];
extern const EncodingLabel LABELS[LABEL_COUNT];

// Each encoding's name, as the standard writes it, by the same offsets.
extern const EncodingLabel ENCODING_NAMES[ENCODING_COUNT];
