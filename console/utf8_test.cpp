/*
 * Holds the UTF-8 helpers to a table of byte strings and to the full range of byte values. A table
 * row is used twice in one test: utf8SequenceLength judges only the start of the string, then a
 * ConsoleStream masks the whole of it into a StringSink. Several rows sit right beside a limit,
 * such as U+D7FF and U+E000 around the surrogates. The other test needs no table and loops over 0
 * to 255.
 */
#include "console/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console_stream.h"
#include "tests/test_doubles.h"

namespace {

struct Utf8Case {
  const char* name;
  // Built from a plain literal, so it would end at the first zero byte: a row written this way
  // cannot hold one.
  std::string bytes;
  std::size_t length;  // of the well-formed sequence at the start; 0: none
  std::string masked;  // as the report shows the bytes
};

// GoogleTest finds this by argument type and prints the row's name for a failure, not the raw
// bytes of the struct.
void PrintTo(const Utf8Case& c, std::ostream* out) {
  *out << c.name;
}

// Ill-formed bytes are taken one at a time, so a C1 byte among them (0x80 to
// 0x9F, 0x9B being the one-byte CSI) is masked; taken as a sequence, it would
// reach the terminal as it is.
const Utf8Case UTF8_CASES[] = {
    // Ill-formed.
    {"overlongTwoBytesFromC0", "\xc0\x9b", 0, "\xc0?"},
    {"overlongTwoBytesFromC1", "\xc1\x9b", 0, "\xc1?"},
    {"overlongThreeBytes", "\xe0\x80\x9b", 0, "\xe0??"},
    {"overlongFourBytes", "\xf0\x80\x80\x9b", 0, "\xf0???"},
    {"overlongFourBytesAtTheLastOverlong", "\xf0\x8f\xbf\xbf", 0, "\xf0?\xbf\xbf"},
    {"surrogateFirst", "\xed\xa0\x80", 0, "\xed\xa0?"},
    {"surrogateLast", "\xed\xbf\x9b", 0, "\xed\xbf?"},
    {"beyondTheLastCodePoint", "\xf4\x90\x80\x9b", 0, "\xf4???"},
    {"leadBeyondF4", "\xf5\x80\x80\x9b", 0, "\xf5???"},
    {"leadFF", "\xff\x9b", 0, "\xff?"},
    {"twoBytesCutShort", "\xc3", 0, "\xc3"},
    {"threeBytesCutShort", "\xe2\x82", 0, "\xe2?"},
    {"fourBytesCutShort", "\xf0\x9f\x98", 0, "\xf0??"},
    {"fourBytesCutShortByAC1Character", "\xf0\x9f\xc2\x9b", 0, "\xf0??"},
    {"strayContinuations", "\x80\x9b\xbf", 0, "??\xbf"},
    {"loneCsiThenThreeContinuations", "\x9b\x80\x80\x80", 0, "????"},
    {"c0IsNoContinuationSecond", "\xc2\xc0", 0, "\xc2\xc0"},
    {"c0IsNoContinuationThird", "\xe2\x82\xc0", 0, "\xe2?\xc0"},
    {"c0IsNoContinuationFourth", "\xf0\x9f\x98\xc0", 0, "\xf0??\xc0"},
    {"asciiIsNoContinuation",
     "\xe2\x82"
     "a",
     0, "\xe2?a"},
    // Well-formed, at the edges of the lead bytes' ranges.
    {"firstTwoByteCharacterIsC1", "\xc2\x80", 2, "?"},
    {"lastC1", "\xc2\x9f", 2, "?"},
    {"firstAfterC1", "\xc2\xa0", 2, "\xc2\xa0"},
    {"dfLeadsTwoBytes", "\xdf\x9b", 2, "\xdf\x9b"},
    {"lastTwoByteCharacter",
     "\xdf\xbf"
     "a",
     2,
     "\xdf\xbf"
     "a"},
    {"firstThreeByteCharacter", "\xe0\xa0\x80", 3, "\xe0\xa0\x80"},
    {"lastBeforeSurrogates", "\xed\x9f\xbf", 3, "\xed\x9f\xbf"},
    {"firstAfterSurrogates", "\xee\x80\x80", 3, "\xee\x80\x80"},
    {"lastThreeByteCharacter", "\xef\xbf\xbf", 3, "\xef\xbf\xbf"},
    {"firstFourByteCharacter", "\xf0\x90\x80\x80", 4, "\xf0\x90\x80\x80"},
    {"lastCodePoint", "\xf4\x8f\xbf\xbf", 4, "\xf4\x8f\xbf\xbf"},
    {"ascii", "a\x9b", 1, "a?"},
};

class Utf8 : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8, IllFormedBytesAreMaskedOneAtATime) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(utf8SequenceLength(c.bytes), c.length);
  StringSink sink;
  {
    // The inner block ends the stream's life before the sink is compared, so the result does not
    // depend on when the stream passes its output on.
    ConsoleStream report(sink);
    report.textMaskingControls(c.bytes);
  }
  // In fourBytesCutShortByAC1Character, 0xf0 stays, 0x9f becomes one ?, and 0xc2 0x9b, well-formed
  // as U+009B, becomes one ? for both bytes: four bytes in, three out.
  EXPECT_EQ(sink.written, c.masked);
}

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, Utf8, testing::ValuesIn(UTF8_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Utf8, LengthFromTheLeadByteAlone) {
  // An unsigned char counter would wrap from 255 to 0 and the loop would not end.
  for (unsigned byte = 0; byte < 0x100; ++byte) {
    std::size_t expected = byte < 0x80                    ? 1
                           : byte >= 0xc2 && byte <= 0xdf ? 2
                           : byte >= 0xe0 && byte <= 0xef ? 3
                           : byte >= 0xf0 && byte <= 0xf4 ? 4
                                                          : 0;
    EXPECT_EQ(utf8LengthFromLead(static_cast<unsigned char>(byte)), expected) << byte;
    EXPECT_EQ(isUtf8Continuation(static_cast<unsigned char>(byte)), byte >= 0x80 && byte <= 0xbf)
        << byte;
  }
}

}  // namespace
