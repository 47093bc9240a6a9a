/*
 * Turns text in a named encoding into UTF-8 appended to a string. decodeToUtf8 drops a byte order
 * mark, which may replace the encoding asked for, then passes the other bytes to the one decoder
 * that fits. appendUtf8 is the shared last step, from a code point to bytes. No state is kept here
 * between calls, so a text goes in whole: a character split over two calls would be read as two
 * broken ones.
 */
#include "encoding/decode.h"

#include "encoding/decoders.h"
#include "encoding/labels.h"

// The value is not checked, so callers pass neither surrogates nor anything above 0x10FFFF. U+20AC
// takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  }
}

namespace {

// The byte order mark at the start of `bytes`: the encoding it names and its
// length; 0 for none.
std::size_t byteOrderMark(std::string_view bytes, Encoding& encoding) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    encoding = Encoding::utf8;
    return 3;
  }
  if (bytes.starts_with("\xFE\xFF")) {
    encoding = Encoding::utf16Be;
    return 2;
  }
  if (bytes.starts_with("\xFF\xFE")) {
    encoding = Encoding::utf16Le;
    return 2;
  }
  return 0;
}

void decodeUserDefined(std::string_view bytes, std::string& out) {
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    // 0x80 to 0xFF land on U+F780 to U+F7FF, in the private use area.
    appendUtf8(out, byte < 0x80 ? byte : 0xF780 + byte - 0x80);
  }
}

}  // namespace

void decodeToUtf8(Encoding encoding, std::string_view bytes, std::string& out) {
  // Must come before any test of `encoding`, which this call may overwrite: text labelled as a
  // single-byte encoding but starting EF BB BF is read as UTF-8.
  bytes.remove_prefix(byteOrderMark(bytes, encoding));
  if (isSingleByte(encoding)) {
    decodeSingleByte(encoding, bytes, out);
    return;
  }
  switch (encoding) {
    case Encoding::utf8:
      decodeUtf8(bytes, out);
      break;
    case Encoding::utf16Be:
    case Encoding::utf16Le:
      decodeUtf16(bytes, encoding == Encoding::utf16Be, out);
      break;
    case Encoding::gbk:
    case Encoding::gb18030:
      decodeGb18030(bytes, out);
      break;
    case Encoding::big5:
      decodeBig5(bytes, out);
      break;
    case Encoding::eucJp:
      decodeEucJp(bytes, out);
      break;
    case Encoding::iso2022Jp:
      decodeIso2022Jp(bytes, out);
      break;
    case Encoding::shiftJis:
      decodeShiftJis(bytes, out);
      break;
    case Encoding::eucKr:
      decodeEucKr(bytes, out);
      break;
    case Encoding::replacement:
      // Labels of encodings that could smuggle text past a filter: the
      // whole text is one unreadable sequence.
      if (!bytes.empty()) out.push_back(UNMAPPED);
      break;
    case Encoding::xUserDefined:
      decodeUserDefined(bytes, out);
      break;
    default:
      break;
  }
}
