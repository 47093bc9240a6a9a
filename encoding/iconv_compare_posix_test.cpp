// Each decoder against the C library's iconv, over every byte sequence that
// can stand for a character: where both give a character, they give the
// same one, but for the differences named here, each with its reason. This
// is what notices a changed entry of the built-in tables.
#include <iconv.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "encoding/decode.h"
#include "encoding/labels.h"

namespace {

class Iconv {
 public:
  explicit Iconv(const char* from) : cd_(iconv_open("UTF-8", from)) {}
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  ~Iconv() {
    if (opened()) iconv_close(cd_);
  }
  bool opened() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The bytes as UTF-8; false where iconv does not take them whole.
  bool decode(const std::string& bytes, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buffer[64];
    std::string in = bytes;
    char* inAt = in.data();
    std::size_t inLeft = in.size();
    char* outAt = buffer;
    std::size_t outLeft = sizeof buffer;
    if (iconv(cd_, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) return false;
    if (iconv(cd_, nullptr, nullptr, &outAt, &outLeft) == static_cast<std::size_t>(-1))
      return false;
    if (inLeft != 0) return false;
    out.assign(buffer, static_cast<std::size_t>(outAt - buffer));
    return true;
  }

 private:
  iconv_t cd_;
};

std::string hex(const std::string& bytes) {
  std::string text;
  char part[4];
  for (char c : bytes) {
    std::snprintf(part, sizeof part, "%02X", static_cast<unsigned char>(c));
    text += part;
  }
  return text;
}

std::string codePoints(const std::string& utf8) {
  std::string text;
  char part[12];
  for (std::size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    }
    std::snprintf(part, sizeof part, "%sU+%04X", text.empty() ? "" : " ", static_cast<unsigned>(c));
    text += part;
    i += length;
  }
  return text;
}

using Sequences = std::function<void(const std::function<void(const std::string&)>&)>;

std::string bytesOf(std::initializer_list<unsigned> values) {
  std::string s;
  for (unsigned v : values) s.push_back(static_cast<char>(v));
  return s;
}

void eachByte(unsigned low, unsigned high, const std::function<void(unsigned)>& take) {
  for (unsigned b = low; b <= high; ++b) take(b);
}

Sequences bytesIn(unsigned low, unsigned high) {
  return [=](const auto& take) { eachByte(low, high, [&](unsigned b) { take(bytesOf({b})); }); };
}

Sequences singleBytes() {
  return bytesIn(0x80, 0xFF);
}

Sequences pairs(unsigned leadLow, unsigned leadHigh, unsigned trailLow, unsigned trailHigh) {
  return [=](const auto& take) {
    eachByte(leadLow, leadHigh, [&](unsigned lead) {
      eachByte(trailLow, trailHigh, [&](unsigned trail) { take(bytesOf({lead, trail})); });
    });
  };
}

Sequences allOf(std::vector<Sequences> parts) {
  return [parts](const auto& take) {
    for (const Sequences& part : parts) part(take);
  };
}

Sequences prefixed(std::string before, Sequences inner, std::string after = "") {
  return [=](const auto& take) { inner([&](const std::string& s) { take(before + s + after); }); };
}

Sequences gb18030FourBytes() {
  return [](const auto& take) {
    eachByte(0x81, 0xFE, [&](unsigned a) {
      eachByte(0x30, 0x39, [&](unsigned b) {
        eachByte(0x81, 0xFE, [&](unsigned c) {
          eachByte(0x30, 0x39, [&](unsigned d) { take(bytesOf({a, b, c, d})); });
        });
      });
    });
  };
}

Sequences utf16(bool bigEndian) {
  return [=](const auto& take) {
    auto unit = [&](unsigned u) {
      return bigEndian ? bytesOf({u >> 8, u & 0xFF}) : bytesOf({u & 0xFF, u >> 8});
    };
    for (unsigned u = 0x80; u < 0x10000; ++u) {
      if (u < 0xD800 || u > 0xDFFF) take(unit(u));
    }
    for (unsigned high = 0xD800; high < 0xDC00; high += 0x3F) {
      for (unsigned low = 0xDC00; low < 0xE000; ++low) take(unit(high) + unit(low));
    }
  };
}

Sequences utf8() {
  return [](const auto& take) {
    for (char32_t c = 0x80; c < 0x110000; ++c) {
      if (c >= 0xD800 && c < 0xE000) continue;
      std::string s;
      if (c < 0x800) {
        s = bytesOf({0xC0 | (c >> 6), 0x80 | (c & 0x3F)});
      } else if (c < 0x10000) {
        s = bytesOf({0xE0 | (c >> 12), 0x80 | ((c >> 6) & 0x3F), 0x80 | (c & 0x3F)});
      } else {
        s = bytesOf({0xF0 | (c >> 18), 0x80 | ((c >> 12) & 0x3F), 0x80 | ((c >> 6) & 0x3F),
                     0x80 | (c & 0x3F)});
      }
      take(s);
    }
  };
}

struct Comparison {
  const char* label;
  const char* iconvName;
  Sequences sequences;
};

std::vector<Comparison> comparisons() {
  std::vector<Comparison> list = {
      {"utf-8", "UTF-8", utf8()},
      {"ibm866", "IBM866", singleBytes()},
      {"iso-8859-2", "ISO-8859-2", singleBytes()},
      {"iso-8859-3", "ISO-8859-3", singleBytes()},
      {"iso-8859-4", "ISO-8859-4", singleBytes()},
      {"iso-8859-5", "ISO-8859-5", singleBytes()},
      {"iso-8859-6", "ISO-8859-6", singleBytes()},
      {"iso-8859-7", "ISO-8859-7", singleBytes()},
      {"iso-8859-8", "ISO-8859-8", singleBytes()},
      {"iso-8859-8-i", "ISO-8859-8", singleBytes()},
      {"iso-8859-10", "ISO-8859-10", singleBytes()},
      {"iso-8859-13", "ISO-8859-13", singleBytes()},
      {"iso-8859-14", "ISO-8859-14", singleBytes()},
      {"iso-8859-15", "ISO-8859-15", singleBytes()},
      {"iso-8859-16", "ISO-8859-16", singleBytes()},
      {"koi8-r", "KOI8-R", singleBytes()},
      {"koi8-u", "KOI8-RU", singleBytes()},
      {"macintosh", "MACINTOSH", singleBytes()},
      {"windows-874", "CP874", singleBytes()},
      {"windows-1250", "CP1250", singleBytes()},
      {"windows-1251", "CP1251", singleBytes()},
      {"windows-1252", "CP1252", singleBytes()},
      {"windows-1253", "CP1253", singleBytes()},
      {"windows-1254", "CP1254", singleBytes()},
      {"windows-1255", "CP1255", singleBytes()},
      {"windows-1256", "CP1256", singleBytes()},
      {"windows-1257", "CP1257", singleBytes()},
      {"windows-1258", "CP1258", singleBytes()},
      {"x-mac-cyrillic", "MAC-CYRILLIC", singleBytes()},
      {"gb18030", "GB18030",
       allOf({pairs(0x81, 0xFE, 0x40, 0x7E), pairs(0x81, 0xFE, 0x80, 0xFE), gb18030FourBytes()})},
      {"big5", "BIG5-HKSCS", allOf({pairs(0x81, 0xFE, 0x40, 0x7E), pairs(0x81, 0xFE, 0xA1, 0xFE)})},
      {"euc-jp", "EUC-JP",
       allOf({pairs(0xA1, 0xFE, 0xA1, 0xFE), prefixed("\x8E", bytesIn(0xA1, 0xDF)),
              prefixed("\x8F", pairs(0xA1, 0xFE, 0xA1, 0xFE))})},
      {"iso-2022-jp", "ISO-2022-JP",
       allOf({prefixed("\x1B$B", pairs(0x21, 0x7E, 0x21, 0x7E), "\x1B(B"),
              prefixed("\x1B(J", bytesIn(0x21, 0x7E), "\x1B(B")})},
      {"shift_jis", "CP932",
       allOf({pairs(0x81, 0x9F, 0x40, 0x7E), pairs(0x81, 0x9F, 0x80, 0xFC),
              pairs(0xE0, 0xFC, 0x40, 0x7E), pairs(0xE0, 0xFC, 0x80, 0xFC), singleBytes()})},
      {"euc-kr", "CP949", pairs(0x81, 0xFE, 0x41, 0xFE)},
      {"utf-16be", "UTF-16BE", utf16(true)},
      {"utf-16le", "UTF-16LE", utf16(false)},
  };
  return list;
}

// Where the standard and glibc's iconv part: "label bytes ours / theirs".
const char* const KNOWN_DIFFERENCES[] = {
    // A byte order mark is the standard's choice of encoding, and dropped;
    // iconv keeps it as a character. Big-endian's mark read as little-endian
    // switches to little-endian.
    "utf-8 EFBBBF  / U+FEFF",
    "utf-16be FEFF  / U+FEFF",
    "utf-16be FFFE  / U+FFFE",
    "utf-16le FFFE  / U+FEFF",
    "utf-16le FEFF  / U+FFFE",
    // The standard's koi8-u keeps KOI8-R's signs where glibc's KOI8-RU has
    // typographic ones.
    "koi8-u 93 U+2320 / U+201C",
    "koi8-u 96 U+221A / U+201D",
    "koi8-u 97 U+2248 / U+2014",
    "koi8-u 98 U+2264 / U+2116",
    "koi8-u 99 U+2265 / U+2122",
    "koi8-u 9B U+2321 / U+00BB",
    "koi8-u 9C U+00B0 / U+00AE",
    "koi8-u 9D U+00B2 / U+00AB",
    "koi8-u 9F U+00F7 / U+00A4",
    // Apple's later tables: the increment sign, the Apple logo in its own
    // private-use place, the euro sign of Mac OS 9.
    "macintosh C6 U+2206 / U+0394",
    "macintosh F0 U+F8FF / U+E01E",
    "x-mac-cyrillic FF U+20AC / U+00A4",
    // The standard keeps GB18030-2005's private-use characters where glibc
    // has GB18030-2022's ideographs, and the ideographic space where glibc
    // has a private-use one.
    "gb18030 FE51 U+E816 / U+20087",
    "gb18030 FE52 U+E817 / U+20089",
    "gb18030 FE53 U+E818 / U+200CC",
    "gb18030 FE6C U+E831 / U+215D7",
    "gb18030 FE76 U+E83B / U+2298F",
    "gb18030 A3A0 U+3000 / U+E5E5",
    "gb18030 FE91 U+E855 / U+241FE",
    // The standard's Big5 is what browsers read; glibc's BIG5-HKSCS maps
    // these punctuation marks to other look-alikes.
    "big5 A145 U+2027 / U+2022",
    "big5 A14E U+FE51 / U+FF64",
    "big5 A241 U+2215 / U+FF0F",
    "big5 A242 U+FE68 / U+FF3C",
    "big5 A244 U+FFE5 / U+00A5",
    "big5 A246 U+FFE0 / U+00A2",
    "big5 A247 U+FFE1 / U+00A3",
    "big5 A1C2 U+00AF / U+203E",
    "big5 A1E3 U+FF5E / U+223C",
    "big5 A1F2 U+2295 / U+2641",
    "big5 A1F3 U+2299 / U+2609",
    // The standard reads JIS X 0208 as Windows does (fullwidth forms); glibc
    // as the JIS standard's own table.
    "euc-jp A1C1 U+FF5E / U+301C",
    "euc-jp A1C2 U+2225 / U+2016",
    "euc-jp A1DD U+FF0D / U+2212",
    "euc-jp A1F1 U+FFE0 / U+00A2",
    "euc-jp A1F2 U+FFE1 / U+00A3",
    "euc-jp A2CC U+FFE2 / U+00AC",
    "iso-2022-jp 1B244221411B2842 U+FF5E / U+301C",
    "iso-2022-jp 1B244221421B2842 U+2225 / U+2016",
    "iso-2022-jp 1B2442215D1B2842 U+FF0D / U+2212",
    "iso-2022-jp 1B244221711B2842 U+FFE0 / U+00A2",
    "iso-2022-jp 1B244221721B2842 U+FFE1 / U+00A3",
    "iso-2022-jp 1B2442224C1B2842 U+FFE2 / U+00AC",
};

TEST(IconvComparison, EveryDecoderAgreesWithIconvButForTheNamedDifferences) {
  std::vector<std::string> known(std::begin(KNOWN_DIFFERENCES), std::end(KNOWN_DIFFERENCES));
  std::vector<std::string> found;
  for (const Comparison& c : comparisons()) {
    std::optional<Encoding> encoding = encodingForLabel(c.label);
    ASSERT_TRUE(encoding) << c.label;
    Iconv theirs(c.iconvName);
    ASSERT_TRUE(theirs.opened()) << c.iconvName;
    std::size_t compared = 0;
    c.sequences([&](const std::string& bytes) {
      std::string ours;
      decodeToUtf8(*encoding, bytes, ours);
      std::string expected;
      if (ours.find('?') != std::string::npos || !theirs.decode(bytes, expected)) return;
      ++compared;
      if (ours != expected) {
        found.push_back(std::string(c.label) + " " + hex(bytes) + " " + codePoints(ours) + " / " +
                        codePoints(expected));
      }
    });
    // Every sequence iconv takes but for a few is one the standard maps.
    EXPECT_GT(compared, 0u) << c.label;
  }
  // Both ways: a difference that is gone is a changed table too.
  for (const std::string& difference : found) {
    EXPECT_NE(std::find(known.begin(), known.end(), difference), known.end())
        << "not a known difference: " << difference;
  }
  for (const std::string& difference : known) {
    EXPECT_NE(std::find(found.begin(), found.end(), difference), found.end())
        << "no longer differs: " << difference;
  }
}

}  // namespace
