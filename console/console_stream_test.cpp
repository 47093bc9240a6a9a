#include "console/console_stream.h"
#include "tests/test_doubles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

// Records every write as it reaches the sink; fails from write `failAt` on.
class RecordingSink : public OutputSink {
 public:
  bool write(std::string_view bytes, int& error) override {
    // With `failAt` at 1 the first write is stored and the second refused. A refused write is not
    // stored, so the size stays put and later writes are refused too.
    if (static_cast<int>(writes.size()) >= failAt) {
      error = ENOSPC;
      ++refused;
      return false;
    }
    // Stored as a copy, since the stream clears the buffer behind `bytes` once the write returns.
    writes.emplace_back(bytes);
    return true;
  }
  std::vector<std::string> writes;
  int failAt = 1000;
  // Counts the attempts that reached the sink and failed, which tells a skipped write from a
  // refused one.
  int refused = 0;
};

TEST(ConsoleStream, PassesOnEachLineWholeAtItsEnd) {
  RecordingSink sink;
  ConsoleStream stream(sink);
  stream.text("  ").number(42).text(" New");
  EXPECT_TRUE(sink.writes.empty());
  stream.lineEnd();
  // The second lineEnd finds nothing pending but its own newline, so the empty line is a write of
  // its own.
  stream.number(0).lineEnd().lineEnd();
  EXPECT_EQ(sink.writes, (std::vector<std::string>{"  42 New\n", "0\n", "\n"}));
}

TEST(ConsoleStream, LinesJoinedByLineBreaksGoOutInOneWriteAtTheLineEnd) {
  RecordingSink sink;
  ConsoleStream stream(sink);
  stream.text("1)").text("\tDate:").lineBreak().text("\tFrom:").lineBreak();
  EXPECT_TRUE(sink.writes.empty());
  stream.lineEnd();
  stream.text("prompt").lineBreak();
  stream.flush();
  EXPECT_EQ(sink.writes, (std::vector<std::string>{"1)\tDate:\n\tFrom:\n\n", "prompt\n"}));
}

TEST(ConsoleStream, FlushShowsAPromptWithoutALineEnd) {
  RecordingSink sink;
  ConsoleStream stream(sink);
  stream.text("Press any key...");
  stream.flush();
  EXPECT_EQ(sink.writes, std::vector<std::string>{"Press any key..."});
}

TEST(ConsoleStream, TiedStreamIsFlushedFirst) {
  RecordingSink shared;
  ConsoleStream report(shared);
  // Both streams share one sink, so the order of its writes shows that text() on `errors` flushed
  // `report` first, even without a line end there.
  ConsoleStream errors(shared, &report);
  report.text("pending report");
  errors.text("error").lineEnd();
  EXPECT_EQ(shared.writes, (std::vector<std::string>{"pending report", "error\n"}));
}

TEST(ConsoleStream, AfterAFailedWriteLaterWritesAreSkipped) {
  RecordingSink sink;
  sink.failAt = 1;
  ConsoleStream stream(sink);
  stream.text("first").lineEnd();
  EXPECT_FALSE(stream.failed());
  stream.text("second").lineEnd();
  EXPECT_TRUE(stream.failed());
  EXPECT_EQ(stream.error(), ENOSPC);
  // Nothing is gathered once the stream has failed, and flush returns early, so `refused` stays at
  // 1.
  stream.text("third").lineEnd();
  stream.flush();
  EXPECT_EQ(sink.refused, 1);
  EXPECT_EQ(sink.writes, std::vector<std::string>{"first\n"});
}

}  // namespace

namespace {

TEST(ConsoleStream, OutsideTextHasItsControlCharactersShownAsQuestionMarks) {
  RecordingSink sink;
  ConsoleStream stream(sink);
  // The byte 0xE9 before "t" is not well-formed UTF-8, but it lies above 0x9F and passes as 8-bit
  // text. The first TAB goes through text(), the second through the masking.
  stream.text("\t").textMaskingControls("\x1b[2J\tred\x07\x7f\x01\x1f \xe9t\xc3\xa9~").lineEnd();
  EXPECT_EQ(sink.writes, std::vector<std::string>{"\t?[2J\tred???? \xe9t\xc3\xa9~\n"});
}

// The views are built from string literals and end at the first zero byte, so a case written this
// way cannot contain one.
struct MaskCase {
  const char* name;
  std::string_view given;
  std::string_view shown;
};

// Names the case in test output, rather than dumping its bytes.
void PrintTo(const MaskCase& c, std::ostream* out) {
  *out << c.name;
}

// 8-bit controls (C1) drive terminals as the 7-bit ones do, as single bytes
// and in UTF-8; other text, UTF-8 or 8-bit, stays readable.
const MaskCase MASK_CASES[] = {
    {"utf8Letters",
     "Gr\xc3\xbc\xc3\x9f"
     "e",
     "Gr\xc3\xbc\xc3\x9f"
     "e"},
    {"euroSign", "\xe2\x82\xac", "\xe2\x82\xac"},
    {"latin1Letters", "\xe9t\xe9", "\xe9t\xe9"},
    {"oneByteCsi",
     "\x9b"
     "2J",
     "?2J"},
    {"utf8Csi",
     "\xc2\x9b"
     "2J",
     "?2J"},
    {"firstAndLastC1InUtf8", "\xc2\x80|\xc2\x9f", "?|?"},
    {"noBreakSpaceIsText", "\xc2\xa0", "\xc2\xa0"},
    {"euroSignCutShort", "\xe2\x82", "\xe2?"},
    {"loneContinuationByte", "\x80", "?"},
    {"overlongCsi", "\xc1\x9b", "\xc1?"},
    {"overlongCsiInThreeBytes", "\xe0\x82\x9b", "\xe0??"},
    {"surrogate", "\xed\xa0\x80", "\xed\xa0?"},
    {"beyondTheLastCodePoint", "\xf4\x90\x80\x80", "\xf4???"},
    {"fourByteCharacter", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    {"lastCodePoint", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
    {"c1AfterAnUnfinishedSequence", "\xe2\xc2\x9b", "\xe2?"},
    {"sevenBitControls", "\x1b[0m\x07\x7f\tend", "?[0m??\tend"},
};

class Masking : public testing::TestWithParam<MaskCase> {};

TEST_P(Masking, ShowsControlsAsQuestionMarksAndOtherTextAsItIs) {
  const MaskCase& c = GetParam();
  RecordingSink sink;
  ConsoleStream stream(sink);
  // The lone lead byte is already pending when masking starts. It must come out unchanged and must
  // not be joined with the first bytes of the case.
  stream.text("\xe2").textMaskingControls(c.given).lineEnd();
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], "\xe2" + std::string(c.shown) + "\n");
}

// GoogleTest builds the test names from `name`, so each must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, Masking, testing::ValuesIn(MASK_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

// Plain text is passed over eight bytes at a time: a control right before,
// at and after a word's end is still seen, and so is a C1 character split
// across one, while the printable bytes at either end of the range pass.
TEST(Masking, FindsControlsAnywhereInLongPlainText) {
  struct Odd {
    std::string_view given;
    std::string_view shown;
  };
  // 0x1F and space, and "~" and 0x7F, are neighbours on either side of the printable range. TAB,
  // 0xFF and the accented letter stop the eight-byte scan but must still come out as they are.
  const Odd odds[] = {{"\x1b", "?"},
                      {"\x1f", "?"},
                      {"\x7f", "?"},
                      {"\xc2\x9b", "?"},
                      {"\x9b", "?"},
                      {"\xff", "\xff"},
                      {"\xc3\xa9", "\xc3\xa9"},
                      {"\t", "\t"},
                      {" ", " "},
                      {"~", "~"}};
  // After 7 plain bytes the odd one is the last of the first word, and a two-byte sequence is
  // split between words; after 8 it opens the second word.
  for (std::size_t plain : {0U, 1U, 7U, 8U, 9U, 15U, 16U, 17U, 31U, 32U, 33U, 64U}) {
    for (const Odd& odd : odds) {
      // The 20 bytes that follow fill up the word holding the odd byte, so the eight-byte check
      // has to find it, not the byte-by-byte loop for the tail.
      std::string given = std::string(plain, 'a') + std::string(odd.given) + std::string(20, 'b');
      std::string shown = std::string(plain, 'a') + std::string(odd.shown) + std::string(20, 'b');
      RecordingSink sink;
      ConsoleStream stream(sink);
      stream.textMaskingControls(given).lineEnd();
      ASSERT_EQ(sink.writes.size(), 1u);
      EXPECT_EQ(sink.writes[0], shown + "\n") << plain << " plain bytes before the odd one";
    }
  }
}

// Masking comes first, in UTF-8, then the conversion to the terminal's
// codeset: a control is "?" whatever the codeset, a character the codeset
// lacks is "?", and text other than values is written as given.
TEST(ConsoleStream, ValuesAreMaskedThenWrittenInTheOutputCodeset) {
  struct CodesetCase {
    const char* codeset;
    std::string value;
    std::string shown;
  };
  const CodesetCase cases[] = {
      {"ISO-8859-1", "caf\u00E9 \u20AC \x1b[2J\u009B", "caf\xE9 ? ?[2J?"},
      {"KOI8-R", "\u041C\u0438\u0440\t\u00E9", "\xED\xC9\xD2\t?"},
      {"EUC-JP", "\u65E5\u672C\x07", "\xC6\xFC\xCB\xDC?"},
      {"UTF-8", "\u00E9\u009B", "\xC3\xA9?"},
  };
  for (const CodesetCase& c : cases) {
    RecordingSink sink;
    ConsoleStream stream(sink);
    stream.setOutputCodeset(outputCodesetFor(c.codeset));
    stream.text("ann \xC3\xA9 ").textMaskingControls(c.value).lineEnd();
    ASSERT_EQ(sink.writes.size(), 1u);
    EXPECT_EQ(sink.writes[0], "ann \xC3\xA9 " + c.shown + "\n") << c.codeset;
  }
}

}  // namespace
