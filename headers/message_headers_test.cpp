/*
 * Checks the new-mail header reader, mostly through readNewMailHeaders on files held in memory. A
 * table of small files covers labels, the value column, the stop line, dropped bytes and the
 * longest line, one test for each row. Separate tests cover what a table of values cannot show:
 * that old values are cleared, how much of a file is read, special bytes at each place in a value,
 * and lines split between calls of feed.
 */
#include "headers/message_headers.h"
#include "tests/message_text.h"
#include "tests/test_doubles.h"

#include <gtest/gtest.h>

#include <string>

// Stands outside the unnamed namespace because internet_headers_test.cpp declares and uses it too,
// and because GoogleTest looks for it in the namespace of MessageSummary.
void PrintTo(const MessageSummary& s, std::ostream* out) {
  *out << "{date \"" << s.date << "\", subject \"" << s.subject << "\", from \"" << s.from << "\"}";
}

namespace {

using namespace std::string_literals;

// The summary is taken by value: a test can start from old values and still use its own copy for
// the next read.
MessageSummary read(const std::string& bytes, MessageSummary summary = {}) {
  MemoryMessageFile file(bytes);
  readNewMailHeaders(file, summary);
  return summary;
}

struct HeaderCase {
  const char* name;
  std::string bytes;
  MessageSummary expected;
};

// Names the case in test output, rather than dumping its bytes.
void PrintTo(const HeaderCase& c, std::ostream* out) {
  *out << c.name;
}

// 237 characters, which with the 15 of the label column make a line of 252, one short of the
// longest line examined whole. The rows that add "w" reach 253 exactly.
const std::string LONG_VALUE(252 - VALUE_COLUMN, 'v');

// The value is cut by column, not by label: "Date: Wed, 5 Ju" is 15 characters, so the value
// starts at "l 1995". In carriageReturnsInsideLabel the column is counted after the carriage
// return is dropped: "From:" and ten blanks make 15. In lineOf253IsWhole the line is examined as
// soon as it is full, and its line feed only ends the skipping, so the X- line after it is still
// seen. Rows with a NUL need the s suffix, without which the text would end at the NUL.
const HeaderCase HEADER_CASES[] = {
    {"typical",
     padded("Date:", "Wed, 5 Jul 1995") + "\n" + padded("Subject:", "Meeting at ten") + "\n" +
         padded("From:", "ann@mercury") + "\nX-Mailer: x\n\nbody\n",
     {"Wed, 5 Jul 1995", "Meeting at ten", "ann@mercury"}},
    {"valueFromColumnNotLabelEnd", "Date: Wed, 5 Jul 1995 09:00:00\n", {"l 1995 09:00:00", "", ""}},
    {"labelsIgnoreCase",
     padded("FROM:", "a") + "\n" + padded("subject:", "b") + "\n" + padded("DaTe SeNt:", "c") +
         "\n",
     {"c", "b", "a"}},
    {"blankBeforeLabel", " " + padded("From:", "x") + "\n", {}},
    {"stopLineFirst", "X-Priority: 1\n" + padded("From:", "never") + "\n", {}},
    {"stopLineNotExamined", padded("X-", "x") + "\n", {}},
    {"lowercaseXDoesNotStop",
     "x-note: y\n" + padded("Subject:", "taken") + "\n",
     {"", "taken", ""}},
    {"laterDateWins",
     padded("Date:", "first") + "\n" + padded("Date sent:", "second") + "\n",
     {"second", "", ""}},
    {"laterDateSentLosesToLaterDate",
     padded("Date sent:", "first") + "\n" + padded("Date:", "second") + "\n",
     {"second", "", ""}},
    {"shortLineGivesEmptyValue", padded("From:", "old") + "\nFrom:\n", {}},
    // A line shorter than a label is no label, whatever the line before it held.
    {"lineShorterThanLabel",
     padded("From:", "old") + "\nF\nFro\nFrom\n" + padded("Subject:", "s") + "\nSub\n",
     {"", "s", "old"}},
    // Every letter of a label counts, not just the first.
    {"otherLabelsStartingAlike",
     padded("Sender:", "a") + "\n" + padded("Status:", "b") + "\n" + padded("Delivered-To:", "c") +
         "\n" + padded("Fromage:", "d") + "\n" + padded("Dated:", "e") + "\n" +
         padded("Subjects:", "f") + "\n" + padded("Date-sent:", "g") + "\n",
     {}},
    {"exactlyFifteenGivesEmpty", padded("From:", "") + "\n", {}},
    {"bodyWithoutStopLineIsExamined",
     padded("Subject:", "header") + "\n\nbody text\n" + padded("Subject:", "body") + "\n",
     {"", "body", ""}},
    {"emptyLinesDoNotStop", "\n\n\n" + padded("From:", "after") + "\n", {"", "", "after"}},
    {"lastLineWithoutLineFeed", padded("From:", "last"), {"", "", "last"}},
    {"crlf",
     padded("Subject:", "dos") + "\r\n" + padded("From:", "f") + "\r\nX-\r\n",
     {"", "dos", "f"}},
    {"loneCarriageReturnsAreOneLine",
     padded("Subject:", "one") + "\r" + padded("From:", "two") + "\r",
     {"", "one" + padded("From:", "two"), ""}},
    {"ctrlZInsideLineIsLeftOut",
     padded("Subject:",
            "ab\x1a"
            "cd") +
         "\n",
     {"", "abcd", ""}},
    {"ctrlZAtEnd", padded("From:", "f") + "\n\x1a", {"", "", "f"}},
    {"carriageReturnsInsideLabel", "Fr\rom:" + std::string(10, ' ') + "v\n", {"", "", "v"}},
    {"nulEndsUsableText", padded("Subject:", "seen") + "\0hidden\n"s, {"", "seen", ""}},
    {"nulBeforeLabel", "\0"s + padded("From:", "x") + "\n", {}},
    {"nulLineDoesNotStopReading", "X\0-\n"s + padded("From:", "after") + "\n", {"", "", "after"}},
    {"lineOf252IsWhole", padded("Subject:", LONG_VALUE) + "\n", {"", LONG_VALUE, ""}},
    {"lineOf253IsWhole",
     padded("Subject:", LONG_VALUE + "w") + "\nX-\n",
     {"", LONG_VALUE + "w", ""}},
    {"restOfLongLineIsSkipped",
     padded("Subject:", LONG_VALUE + "w" + padded("From:", "inside")) + "\n" +
         padded("From:", "own") + "\n",
     {"", LONG_VALUE + "w", "own"}},
    {"longLineThenStop", std::string(600, 'a') + "\nX-\n" + padded("From:", "after"), {}},
    {"stopTextDeepInLongLineDoesNotStop",
     std::string(300, 'a') + "X-\n" + padded("From:", "x") + "\n",
     {"", "", "x"}},
    {"emptyFile", "", {}},
};

// The TEST cases further down share this name but not the fixture. The rows run in the suite
// Table/HeaderExtraction, so a filter of HeaderExtraction.* leaves them out.
class HeaderExtraction : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderExtraction, TakesTheValuesOfTheHeaderLines) {
  const HeaderCase& c = GetParam();
  EXPECT_EQ(read(c.bytes), c.expected);
}

// The row's name becomes part of the test's name, so each must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, HeaderExtraction, testing::ValuesIn(HEADER_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

// The first file stops at its first line, before any value is set, so its empty result comes from
// the clearing done ahead of the reading.
TEST(HeaderExtraction, EachFileGivesOnlyItsOwnValues) {
  MessageSummary earlier{"d", "s", "f"};
  EXPECT_EQ(read("X-first\n" + padded("From:", "x"), earlier), MessageSummary{});
  EXPECT_EQ(read(padded("Subject:", "own") + "\n", earlier), (MessageSummary{"", "own", ""}));
}

TEST(HeaderExtraction, ReadsNoFurtherThanTheStopLine) {
  std::string body(10 << 20, 'b');
  std::string bytes = padded("From:", "ann") + "\nX-Mailer: x\n\n" + body;
  MemoryMessageFile file(bytes);
  MessageSummary summary;
  readNewMailHeaders(file, summary);
  EXPECT_EQ(summary.from, "ann");
  EXPECT_EQ(file.reads, 1);
  // The bound leaves room for a block of up to 8192 bytes; with READ_BLOCK at 4096 there is about
  // one block to spare.
  EXPECT_GT(file.unread(), body.size() - 8192);
}

TEST(HeaderExtraction, AFileWithoutStopLineIsReadToItsEndOnce) {
  // One line of a megabyte: its first 253 characters are examined, and the skipping must last over
  // many blocks until the line feed. The last line has none, so it is finish that examines it.
  std::string bytes(1 << 20, 'b');
  bytes += "\n" + padded("From:", "last");
  MemoryMessageFile file(bytes);
  MessageSummary summary;
  readNewMailHeaders(file, summary);
  EXPECT_EQ(summary.from, "last");
  EXPECT_EQ(file.unread(), 0u);
}

// Each byte that needs care is found wherever it falls in a line, and so is
// the first of two.
TEST(HeaderExtraction, BytesNeedingCareAreFoundAtAnyPlaceInALine) {
  const std::string value = "abcdefghijklmnopqrstuvwxyz";
  // The end is included, which puts the special byte after the last letter as well: 27 places for
  // 26 letters.
  for (std::size_t at = 0; at <= value.size(); ++at) {
    std::string before = value.substr(0, at);
    std::string after = value.substr(at);
    EXPECT_EQ(read(padded("Subject:", before + "\r" + after) + "\n").subject, value) << at;
    EXPECT_EQ(read(padded("Subject:", before + "\x1a" + after) + "\n").subject, value) << at;
    EXPECT_EQ(read(padded("Subject:", before + "\0"s + after) + "\n").subject, before) << at;
    // With both bytes side by side, the carriage return must be found first and dropped, and the
    // NUL after it must still end the text.
    EXPECT_EQ(read(padded("Subject:", before + "\r\0"s + after) + "\n").subject, before) << at;
    // Bytes one away from those looked for are text.
    std::string near = before + "\x0c\x0e\x19\x1b\x01" + after;
    EXPECT_EQ(read(padded("Subject:", near) + "\n").subject, near) << at;
  }
}

TEST(HeaderExtraction, ALineSplitAcrossBlocksReadsAsOne) {
  MessageSummary summary;
  HeaderReader reader(summary);
  std::string line = padded("Subject:", "split across blocks") + "\n";
  // Each byte is a block of its own, so the label and the value build up in the reader's line
  // buffer from call to call.
  for (char c : line) ASSERT_TRUE(reader.feed(std::string_view(&c, 1)));
  EXPECT_FALSE(reader.feed("X-\n"));
  // Once stopped, the reader refuses further bytes without looking at them, and finish examines
  // nothing more; otherwise "late" would become the sender.
  EXPECT_FALSE(reader.feed(padded("From:", "late") + "\n"));
  reader.finish();
  EXPECT_EQ(summary.subject, "split across blocks");
  EXPECT_EQ(summary.from, "");
}

}  // namespace
