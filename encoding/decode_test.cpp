/*
 * Feeds byte strings to decodeToUtf8 and labels to encodingForLabel, and compares what comes back
 * with tables of expected values. The decoding rows go through a helper that starts with text
 * already in the output, so they also check that decoding appends. Going in by decodeToUtf8 rather
 * than by a single decoder puts the byte order marks under test too: FF FE turns a text declared
 * windows-1252 into UTF-16. A last test walks the whole Encoding enum and checks that names and
 * labels agree. The cases share no state and can run in any order.
 */
#include "encoding/decode.h"

#include <gtest/gtest.h>

#include <string>

#include "encoding/labels.h"

namespace {

// One row of input and expected text; `name` is there to identify the row when it fails. A new row
// whose hex escape is followed by a letter from A to F or a digit must split the literal there,
// since "\xA4A" would be read as one escape and not as the byte A4 and an A.
struct DecodeCase {
  const char* name;
  Encoding encoding;
  // A std::string, as UTF-16 input holds zero bytes. Such rows pass a length to the constructor,
  // because a plain literal would end at its first zero: "A\x00" alone would arrive as one byte,
  // not two.
  std::string bytes;
  std::string decoded;  // UTF-8
};

// Returns what decoding added after the "x". If a decoder assigned to `out` instead of appending,
// substr(1) would cut off the first byte of the real text and the comparison would fail; if it
// left `out` empty, substr would throw.
std::string decoded(Encoding encoding, const std::string& bytes) {
  std::string out = "x";
  decodeToUtf8(encoding, bytes, out);
  return out.substr(1);  // appended, not replaced
}

// Each decoder at its edges: the first and last sequences of each form, a
// sequence cut off at the end, invalid lead and trail bytes, and the bytes a
// failed sequence gives back to be read again.
const DecodeCase DECODE_CASES[] = {
    {"utf8Valid", Encoding::utf8, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
     "a\u00E9\u20AC\U0001F600"},
    {"utf8CutAtEndIsOne", Encoding::utf8, "a\xE2\x82", "a?"},
    {"utf8CutBeforeAsciiIsOne", Encoding::utf8, "\xF0\x9F\x98z", "?z"},
    {"utf8Overlong", Encoding::utf8, "\xC0\xAF", "??"},
    {"utf8Surrogate", Encoding::utf8, "\xED\xA0\x80", "???"},
    {"utf8BeyondUnicode", Encoding::utf8, "\xF4\x90\x80\x80", "????"},
    {"utf8LoneContinuation", Encoding::utf8, "\x80q", "?q"},
    {"bomSwitchesToUtf16", Encoding::windows1252,
     std::string("\xFF\xFE"
                 "A\x00",
                 4),
     "A"},
    {"utf8BomDropped", Encoding::utf8, "\xEF\xBB\xBFok", "ok"},

    {"windows1252Euro", Encoding::windows1252, "\x80\x93x\x94\xFF", "\u20AC\u201Cx\u201D\u00FF"},
    // The standard gives windows-1252's five unassigned bytes the C1 controls
    // of their values, which the terminal's masking shows as "?".
    {"windows1252Unassigned", Encoding::windows1252, "\x81\x9D", "\u0081\u009D"},
    {"koi8R", Encoding::koi8R, "\x80\x81\xC1\xFF", "\u2500\u2502\u0430\u042A"},
    {"iso8859_8Unassigned", Encoding::iso8859_8, "\xA1\xBF\xE0", "??\u05D0"},
    {"iso8859_2C1", Encoding::iso8859_2, "\x85\xA1", "\u0085\u0104"},
    {"ibm866", Encoding::ibm866, "\x80\xFF", "\u0410\u00A0"},
    {"userDefined", Encoding::xUserDefined, "a\x80\xFF", "a\uF780\uF7FF"},

    {"gb18030TwoBytes", Encoding::gb18030, "\x81\x40\xA1\xA1", "\u4E02\u3000"},
    {"gb18030Euro", Encoding::gb18030, "\x80", "\u20AC"},
    {"gbkLabelSameDecoder", Encoding::gbk, "\x81\x40\x81\x30\x81\x30", "\u4E02\u0080"},
    {"gb18030FourBytesFirst", Encoding::gb18030, "\x81\x30\x81\x30", "\u0080"},
    {"gb18030FourBytesLastBmp", Encoding::gb18030, "\x84\x31\xA4\x39", "\uFFFF"},
    {"gb18030FourBytesAfterBmpGap", Encoding::gb18030, "\x84\x31\xA5\x30", "?"},
    {"gb18030Supplementary", Encoding::gb18030, "\x90\x30\x81\x30\xE3\x32\x9A\x35",
     "\U00010000\U0010FFFF"},
    {"gb18030BeyondUnicode", Encoding::gb18030, "\xE3\x32\x9A\x36", "?"},
    {"gb18030Pointer7457", Encoding::gb18030, "\x81\x35\xF4\x37", "\uE7C7"},
    {"gb18030CutLead", Encoding::gb18030, "a\x81", "a?"},
    {"gb18030CutAfterTwo", Encoding::gb18030, "a\x81\x30", "a?"},
    {"gb18030CutAfterThree", Encoding::gb18030, "a\x81\x30\x81", "a?"},
    {"gb18030BadThirdGivesBack", Encoding::gb18030, "\x81\x30\x41", "?0A"},
    {"gb18030BadFourthGivesBack", Encoding::gb18030, "\x81\x30\x81\x41", "?0\u4E04"},
    {"gb18030BadTrailAscii", Encoding::gb18030, "\x81\x7F", "?\x7F"},
    {"gb18030BadTrailHigh", Encoding::gb18030, "\x81\xFF", "?"},
    {"gb18030BadLead", Encoding::gb18030, "\xFFz", "?z"},

    {"big5TwoBytes", Encoding::big5, "\xA1\x40\x88\x40", "\u3000\u31C0"},
    {"big5PlaneTwo", Encoding::big5, "\xC8\x7A", "\U000200CC"},
    {"big5TwoCodePoints", Encoding::big5, "\x88\x62\x88\x64\x88\xA3\x88\xA5",
     "\u00CA\u0304\u00CA\u030C\u00EA\u0304\u00EA\u030C"},
    {"big5Cut", Encoding::big5, "z\xA1", "z?"},
    {"big5BadTrailAscii", Encoding::big5, "\xA1\x30", "?0"},
    {"big5BadTrailHigh", Encoding::big5, "\xA1\x80", "?"},
    {"big5BadLead", Encoding::big5, "\x80\xFF", "??"},
    {"big5UnassignedGivesAsciiBack", Encoding::big5, "\x81\x40", "?@"},

    {"eucJpTwoBytes", Encoding::eucJp, "\xA4\xA2", "\u3042"},
    {"eucJpHalfwidth", Encoding::eucJp, "\x8E\xB1\x8E\xDF", "\uFF71\uFF9F"},
    {"eucJpJis0212", Encoding::eucJp, "\x8F\xB0\xA1", "\u4E02"},
    {"eucJpCutAfterJis0212Mark", Encoding::eucJp, "\x8F\xB0", "?"},
    {"eucJpBadHalfwidth", Encoding::eucJp, "\x8E\xE0", "?"},
    {"eucJpBadTrailAscii", Encoding::eucJp,
     "\xA4"
     "A",
     "?A"},
    {"eucJpBadLead", Encoding::eucJp, "\x80\xA0", "??"},
    {"eucJpCut", Encoding::eucJp, "\xA4", "?"},

    {"iso2022JpJis0208ThenAscii", Encoding::iso2022Jp, "\x1B$B\x30\x21\x1B(BA", "\u4E9CA"},
    {"iso2022JpOtherJis0208Escape", Encoding::iso2022Jp, "\x1B$@\x24\x22", "\u3042"},
    {"iso2022JpRoman", Encoding::iso2022Jp,
     "\x1B(J\x5C\x7E"
     "a",
     "\u00A5\u203E"
     "a"},
    {"iso2022JpKatakana", Encoding::iso2022Jp, "\x1B(I\x31\x5F\x60", "\uFF71\uFF9F?"},
    {"iso2022JpEscapeAtStartIsSilent", Encoding::iso2022Jp, "\x1B(BA", "A"},
    {"iso2022JpTwoEscapesInARow", Encoding::iso2022Jp, "\x1B(J\x1B(BA", "?A"},
    {"iso2022JpUnknownEscape", Encoding::iso2022Jp, "\x1B(Z", "?(Z"},
    {"iso2022JpEscapeCutAfterEsc", Encoding::iso2022Jp, "A\x1B", "A?"},
    {"iso2022JpEscapeCutAfterTwo", Encoding::iso2022Jp, "A\x1B(", "A?("},
    {"iso2022JpEscapeByteNotEscape", Encoding::iso2022Jp, "\x1Bx", "?x"},
    {"iso2022JpTrailCut", Encoding::iso2022Jp, "\x1B$B\x30", "?"},
    {"iso2022JpEscapeInTrail", Encoding::iso2022Jp, "\x1B$B\x30\x1B(BA", "?A"},
    {"iso2022JpBadTrail", Encoding::iso2022Jp, "\x1B$B\x30\x0A", "?"},
    {"iso2022JpShiftBytesRefused", Encoding::iso2022Jp, "a\x0E\x0F\x80", "a???"},
    {"iso2022JpLeadStateRefusesHigh", Encoding::iso2022Jp, "\x1B$B\xA4", "?"},

    {"shiftJisTwoBytes", Encoding::shiftJis, "\x82\xA0\x88\x9F", "\u3042\u4E9C"},
    {"shiftJisSingle", Encoding::shiftJis, "\x80\xA1\xDF", "\u0080\uFF61\uFF9F"},
    {"shiftJisPrivateUse", Encoding::shiftJis, "\xF0\x40\xF9\xFC", "\uE000\uE757"},
    {"shiftJisBadTrailAscii", Encoding::shiftJis, "\x81\x7F", "?\x7F"},
    {"shiftJisBadLead", Encoding::shiftJis, "\xA0\xFD", "??"},
    {"shiftJisCut", Encoding::shiftJis, "\x82", "?"},

    {"eucKr", Encoding::eucKr, "\xB0\xA1\x81\x41", "\uAC00\uAC02"},
    {"eucKrBadTrailAscii", Encoding::eucKr, "\xB0\x30", "?0"},
    {"eucKrUnassigned", Encoding::eucKr, "\xC9\xA1", "?"},
    {"eucKrBadLead", Encoding::eucKr, "\x80\xFF", "??"},
    {"eucKrCut", Encoding::eucKr, "\xB0", "?"},

    {"utf16Le", Encoding::utf16Le, std::string("A\x00\xE9\x00", 4), "A\u00E9"},
    {"utf16Be", Encoding::utf16Be,
     std::string("\x00"
                 "A\xD8\x3D\xDE\x00",
                 6),
     "A\U0001F600"},
    {"utf16LoneLow", Encoding::utf16Be,
     std::string("\xDC\x00\x00"
                 "A",
                 4),
     "?A"},
    {"utf16LoneHighBeforeUnit", Encoding::utf16Be,
     std::string("\xD8\x00\x00"
                 "A",
                 4),
     "?A"},
    {"utf16LoneHighAtEnd", Encoding::utf16Le, std::string("\x00\xD8", 2), "?"},
    {"utf16OddByte", Encoding::utf16Le,
     std::string("A\x00"
                 "B",
                 3),
     "A?"},

    {"replacementIsOne", Encoding::replacement, "any text", "?"},
    {"replacementOfNothing", Encoding::replacement, "", ""},
};

// The number of "?" is part of what is checked, as it shows where reading resumed. GB18030's 81 30
// 81 41 fails at its fourth byte: the first 81 becomes one "?", 30 is read again as the digit 0,
// and 81 41 is then a pair of its own, U+4E04. In ISO-2022-JP, ESC ( Z is no known escape, so ESC
// becomes "?" and the other two bytes come out as text. A sequence cut at the end, such as
// EUC-JP's 8F B0, is a single "?".
TEST(Decoders, DecodeAsTheStandardSays) {
  for (const DecodeCase& c : DECODE_CASES) {
    // EXPECT rather than ASSERT, so that one failing row does not hide the rows after it.
    EXPECT_EQ(decoded(c.encoding, c.bytes), c.decoded) << c.name;
  }
}

// A label and the encoding it should select; nullopt is for text that must not be taken as a
// label.
struct LabelCase {
  const char* label;
  std::optional<Encoding> encoding;
};

// The rows fix how loosely a label is matched. Letter case does not matter and blanks around the
// label are dropped, so " Latin1\t" is found, but the rest must match in full: "latin" is too
// short and "utf-8x" too long. Several labels select an encoding of another name, as "iso-8859-1"
// gives windows-1252 and "GB2312" gives gbk. Blanks alone count as no label.
const LabelCase LABEL_CASES[] = {
    {"utf-8", Encoding::utf8},
    {"UTF8", Encoding::utf8},
    {"unicode-1-1-utf-8", Encoding::utf8},
    {"iso-8859-1", Encoding::windows1252},
    {" Latin1\t", Encoding::windows1252},
    {"US-ASCII", Encoding::windows1252},
    {"ISO-8859-9", Encoding::windows1254},
    {"tis-620", Encoding::windows874},
    {"iso-8859-8-i", Encoding::iso8859_8i},
    {"GB2312", Encoding::gbk},
    {"gb18030", Encoding::gb18030},
    {"big5-hkscs", Encoding::big5},
    {"x-sjis", Encoding::shiftJis},
    {"ks_c_5601-1987", Encoding::eucKr},
    {"csISO2022JP", Encoding::iso2022Jp},
    {"iso-2022-kr", Encoding::replacement},
    {"utf-16", Encoding::utf16Le},
    {"unicodefffe", Encoding::utf16Be},
    {"x-user-defined", Encoding::xUserDefined},
    {"koi8", Encoding::koi8R},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"latin", std::nullopt},
    {"utf-8x", std::nullopt},
    {"x-unknown-charset", std::nullopt},
    {"\xC4\xB1so-8859-1", std::nullopt},  // a dotless i does not fold to "i"
};

TEST(EncodingLabels, NameTheirEncoding) {
  for (const LabelCase& c : LABEL_CASES) {
    // Optionals are compared, so a wrong encoding and a missing one both fail. The quotes in the
    // message make the blank labels visible.
    EXPECT_EQ(encodingForLabel(c.label), c.encoding) << '"' << c.label << '"';
  }
}

// Guards the two lookups against drifting apart: the name an encoding is given must lead back to
// that same encoding.
TEST(EncodingLabels, EveryNameIsItsOwnLabel) {
  // The cast relies on the enumerators running from 0 to ENCODING_COUNT - 1 without gaps. An
  // encoding added within that range is tested here without a new row.
  for (std::size_t i = 0; i < ENCODING_COUNT; ++i) {
    auto encoding = static_cast<Encoding>(i);
    if (encoding == Encoding::replacement) continue;  // a name no label gives
    EXPECT_EQ(encodingForLabel(encodingName(encoding)), encoding) << encodingName(encoding);
  }
}

}  // namespace
