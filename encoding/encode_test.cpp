/*
 * Checks the way from a locale's codeset name to the bytes written for it. One table pins the
 * OutputCodeset that each name gives, and another runs UTF-8 through the codeset so found and
 * compares the bytes. A last test sweeps the code points from U+0080 to U+FFFF, surrogates aside,
 * through four ISO-8859 codesets, to show that none yields a byte a terminal would take for a
 * control.
 */
#include "encoding/encode.h"

#include <gtest/gtest.h>

#include <string>

#include "encoding/decoders.h"

namespace {

// The "x" must survive in front; an encoder that overwrote `out` would lose its first real byte to
// substr.
std::string encoded(const OutputCodeset& codeset, const std::string& utf8) {
  std::string out = "x";
  encodeFromUtf8(codeset, utf8, out);
  return out.substr(1);  // appended, not replaced
}

TEST(OutputCodesets, AreNamedAsLocalesNameThem) {
  struct NameCase {
    const char* name;
    // Compared as a whole, so a row also fails when the encoding is right but `isoOnly` is not:
    // "ISO-8859-1" and "CP1252" differ in that flag alone.
    OutputCodeset codeset;
  };
  const NameCase cases[] = {
      {"UTF-8", {Encoding::utf8, false}},
      {"utf8", {Encoding::utf8, false}},
      {"", {Encoding::utf8, false}},
      {"ANSI_X3.4-1968", {Encoding::utf8, false}},  // the C locale's, a windows-1252 label
      {"ISO-8859-1", {Encoding::windows1252, true}},
      {"ISO8859-15", {Encoding::iso8859_15, true}},
      {"ISO-8859-9", {Encoding::windows1254, true}},
      {"KOI8-R", {Encoding::koi8R, false}},
      {"CP1251", {Encoding::windows1251, false}},
      {"EUC-JP", {Encoding::eucJp, false}},
      {"GB18030", {Encoding::gb18030, false}},
      {"GBK", {Encoding::gbk, false}},
      {"BIG5", {Encoding::big5, false}},
      {"SHIFT_JIS", {Encoding::shiftJis, false}},
      {"EUC-KR", {Encoding::eucKr, false}},
      {"TIS-620", {Encoding::windows874, false}},
      {"ISO-2022-JP", {Encoding::utf8, false}},  // stateful: not for a terminal
      {"UTF-16", {Encoding::utf8, false}},
      {"ARMSCII-8", {Encoding::utf8, false}},  // not in the standard
  };
  for (const NameCase& c : cases) EXPECT_EQ(outputCodesetFor(c.name), c.codeset) << c.name;
}

// The codeset is given by name, so a row depends on outputCodesetFor as well as on the encoder.
struct EncodeCase {
  const char* name;
  const char* codeset;
  std::string utf8;
  std::string bytes;
};

// Each encoder at what sets it apart, and "?" for what a codeset lacks.
const EncodeCase ENCODE_CASES[] = {
    {"asciiAsItIs", "KOI8-R", "plain \t text", "plain \t text"},
    {"latin1", "ISO-8859-1", "caf\u00E9 \u00FF\u00A0", "caf\xE9 \xFF\xA0"},
    {"latin1HasNoEuroNorQuotes", "ISO-8859-1", "\u20AC\u201C\u2122", "???"},
    {"windows1252HasThem", "CP1252", "\u20AC\u201C\u2122", "\x80\x93\x99"},
    {"latin9HasTheEuro", "ISO-8859-15", "\u20AC\u00A4", "\xA4?"},
    {"latin5", "ISO-8859-9", "\u011F\u00D0", "\xF0?"},
    {"koi8R", "KOI8-R", "\u041F\u0440\u0438\u2500\u00E9", "\xF0\xD2\xC9\x80?"},
    {"invalidUtf8", "KOI8-R",
     "a\xFF"
     "b",
     "a?b"},
    {"gb18030TwoBytes", "GB18030", "\u4E2D\u4E02", "\xD6\xD0\x81\x40"},
    {"gb18030FourBytes", "GB18030", "\u0080\uFFFF\U00010000\U0010FFFF",
     "\x81\x30\x81\x30\x84\x31\xA4\x39\x90\x30\x81\x30\xE3\x32\x9A\x35"},
    {"gb18030E5E5", "GB18030", "\uE5E5\uE7C7", "?\x81\x35\xF4\x37"},
    {"gbkEuroAndNoFourBytes", "GBK", "\u20AC\u0080\u4E2D", "\x80?\xD6\xD0"},
    {"big5", "BIG5", "\u4E2D\u3000\U000200CC", "\xA4\xA4\xA1\x40\xC8\x7A"},
    {"big5LastPointer", "BIG5", "\u2550\u5341", "\xF9\xF9\xA4\x51"},
    {"eucJp", "EUC-JP", "\u3042\u00A5\u203E\uFF71\u2212", "\xA4\xA2\x5C\x7E\x8E\xB1\xA1\xDD"},
    {"eucJpHasNoJis0212Out", "EUC-JP", "\u4E02", "?"},
    {"shiftJis", "SHIFT_JIS", "\u3042\u4E9C\uFF71\u00A5", "\x82\xA0\x88\x9F\xB1\x5C"},
    {"shiftJisSkipsNecDuplicates", "SHIFT_JIS", "\u2170", "\xFA\x40"},
    {"eucJpTakesThem", "EUC-JP", "\u2170", "\xFC\xF1"},
    {"eucKr", "EUC-KR", "\uAC00\uAC02\u00E9", "\xB0\xA1\x81\x41?"},
};

// U+2170 shows why two codesets over one table need separate rows: EUC-JP takes its first pointer,
// 91 * 94 + 80 = 8634, and writes FC F1, while Shift_JIS passes over 8272 to 8835 and writes FA 40
// from pointer 10716.
TEST(Encoders, WriteEachCodesetAsTheStandardSays) {
  for (const EncodeCase& c : ENCODE_CASES) {
    EXPECT_EQ(encoded(outputCodesetFor(c.codeset), c.utf8), c.bytes) << c.name;
  }
}

// An ISO-8859 codeset never gets a byte 0x80-0x9F, which its terminal takes
// for a control; its windows-125x label's table would give some.
TEST(Encoders, AnIso8859CodesetGetsNoByteFrom0x80To0x9F) {
  for (const char* name : {"ISO-8859-1", "ISO-8859-2", "ISO-8859-9", "ISO-8859-11"}) {
    OutputCodeset codeset = outputCodesetFor(name);
    for (char32_t c = 0x80; c < 0x10000; ++c) {
      // Surrogates have no well-formed UTF-8, so they are no input for the encoder.
      if (c >= 0xD800 && c < 0xE000) continue;
      std::string utf8;
      appendUtf8(utf8, c);
      std::string out = encoded(codeset, utf8);
      // One character must give one byte, be it its own or "?". This has to hold before out[0] is
      // read.
      ASSERT_EQ(out.size(), 1u);
      auto byte = static_cast<unsigned char>(out[0]);
      // ASSERT ends the test at the first bad byte; EXPECT could report thousands. The euro sign
      // is a telling case: windows-1252 has it at 0x80, so for ISO-8859-1 it must come out as "?".
      ASSERT_FALSE(byte >= 0x80 && byte <= 0x9F)
          << name << " U+" << std::hex << static_cast<unsigned>(c);
    }
  }
}

}  // namespace
