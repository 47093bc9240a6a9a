// The decoders behind decodeToUtf8, one per family of encodings, each over a
// whole text: the end of `bytes` is the end of the stream.
#pragma once

#include <string>
#include <string_view>

#include "encoding/tables.h"

// What a sequence no decoder can map is written as.
constexpr char UNMAPPED = '?';

void appendUtf8(std::string& out, char32_t c);

inline bool isAscii(unsigned char byte) {
  return byte < 0x80;
}

inline bool inRange(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

// The end of a two-byte sequence whose second byte is `trail`, at `at`: its
// character, or `?` where it has none, and then an ASCII trail is read again
// on its own, as it may begin what follows.
inline void endPair(std::string& out, char32_t point, unsigned char trail, std::size_t& at) {
  if (point != 0) {
    appendUtf8(out, point);
    return;
  }
  if (isAscii(trail)) --at;
  out.push_back(UNMAPPED);
}

void decodeUtf8(std::string_view bytes, std::string& out);
void decodeUtf16(std::string_view bytes, bool bigEndian, std::string& out);
void decodeSingleByte(Encoding encoding, std::string_view bytes, std::string& out);
void decodeGb18030(std::string_view bytes, std::string& out);
void decodeBig5(std::string_view bytes, std::string& out);
void decodeEucJp(std::string_view bytes, std::string& out);
void decodeIso2022Jp(std::string_view bytes, std::string& out);
void decodeShiftJis(std::string_view bytes, std::string& out);
void decodeEucKr(std::string_view bytes, std::string& out);

// gb18030's four-byte pointer to its code point; 0 for none. The encoder
// uses the same ranges the other way.
char32_t gb18030RangesCodePoint(std::uint32_t pointer);
