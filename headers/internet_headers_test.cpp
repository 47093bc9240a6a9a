/*
 * Checks the Internet header reader by way of readMessageHeaders, the function that picks a reader
 * by format. A table pairs the bytes of a message with the values expected, and each row is read
 * twice: from a memory file and from a file that gives one byte a read, so the reader's state must
 * carry over between blocks. The tests after the table look at how far a file is read, at control
 * characters on their way to the screen, and at the choice of format.
 */
#include "headers/internet_headers.h"
#include "headers/read_headers.h"
#include "tests/test_doubles.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console_stream.h"

// The definition stands in message_headers_test.cpp, so the two files must be linked into one
// program. Failed comparisons then show the three values as text.
void PrintTo(const MessageSummary& s, std::ostream* out);

namespace {

using namespace std::string_literals;

// Hands out its bytes one at a time, so that every field, line end and word
// is split between reads somewhere.
class TrickleFile : public MessageFile {
 public:
  // Keeps only a view: the string passed in must outlive the file, as the parameters of
  // readTrickled do.
  explicit TrickleFile(std::string_view bytes) : bytes_(bytes) {}
  long read(char* buffer, std::size_t size) override {
    if (bytes_.empty() || size == 0) return 0;
    buffer[0] = bytes_.front();
    bytes_.remove_prefix(1);
    return 1;
  }

 private:
  std::string_view bytes_;
};

// The summary starts with "stale" in each value, so a row that expects an empty value also proves
// that the reader cleared what an earlier message left.
MessageSummary read(const std::string& bytes) {
  MessageSummary summary{"stale", "stale", "stale"};
  MemoryMessageFile file(bytes);
  readMessageHeaders(file, summary, MessageFormat::internet);
  return summary;
}

// With one byte a read, a carriage return and its line feed, or the two bytes of a UTF-8
// character, come in separate blocks; the result must equal that of read().
MessageSummary readTrickled(const std::string& bytes) {
  MessageSummary summary{"stale", "stale", "stale"};
  TrickleFile file(bytes);
  readMessageHeaders(file, summary, MessageFormat::internet);
  return summary;
}

// The expected values stand in the order of MessageSummary's members, date, subject, from,
// whatever the order of the fields in the bytes.
struct HeaderCase {
  const char* name;
  std::string bytes;
  MessageSummary expected;
};

// 1008 bytes, 10 over the limit, of which CUT keeps 998. Both strings must stay above
// HEADER_CASES, which copies them while it is initialised: objects of one file are initialised in
// the order they are written.
const std::string LONG(FIELD_LIMIT + 10, 'v');
const std::string CUT(FIELD_LIMIT, 'v');

// Some rows rest on exact counts. In longFoldedValueCut the first 600 bytes, the fold's blank and
// 397 bytes of the second line make 998. In blankLineIsAContinuation the line of two blanks is not
// empty, so it adds its blanks to the subject and the header goes on to From. In foldedWordsJoin
// the folds between encoded words vanish, while a fold between plain words stays as a space.
const HeaderCase HEADER_CASES[] = {
    {"typical",
     "Return-Path: <ann@mercury>\nDate: Mon, 21 Dec 2026 09:00:00 +0100\n"
     "From: Ann Lee <ann@mercury>\nSubject: Meeting at ten\n\nbody\n",
     {"Mon, 21 Dec 2026 09:00:00 +0100", "Meeting at ten", "Ann Lee <ann@mercury>"}},
    {"namesIgnoreCase", "SUBJECT: a\nfRoM: b\ndate: c\n\n", {"c", "a", "b"}},
    {"missingFieldsEmpty", "Subject: only\n\n", {"", "only", ""}},
    {"emptyMessage", "", {}},
    {"firstOccurrenceWins",
     "Subject: first\nSubject: second\nFrom: a\nFROM: b\n\n",
     {"", "first", "a"}},
    {"emptyFirstStillCounts", "Subject:\nSubject: second\n\n", {}},
    {"bodyIgnored", "Subject: head\n\nDate: body\nFrom: body\n", {"", "head", ""}},
    {"bodyAfterCrLfIgnored", "Subject: head\r\n\r\nFrom: body\r\n", {"", "head", ""}},
    {"crLfRemoved", "Date: d\r\nSubject: s\r\nFrom: f\r\n\r\n", {"d", "s", "f"}},
    {"loneCarriageReturnKept", "Subject: a\rb\n\n", {"", "a\rb", ""}},
    {"leadingBlanksDropped", "Subject: \t  spaced  \n\n", {"", "spaced  ", ""}},
    {"noBlankAfterColon", "Subject:tight\n\n", {"", "tight", ""}},
    {"blanksBeforeColon", "Subject  : old form\n\n", {"", "old form", ""}},
    {"similarNamesDoNotCount",
     "Subjects: a\nX-Subject: b\nFrom-Address: c\nResent-Date: d\n\n",
     {}},
    {"foldingTabShownAsSpace",
     "Subject: one\n two\n\tthree\nFrom: f\n\n",
     {"", "one two three", "f"}},
    {"everyTabIsOneSpace",
     "Subject: Remove\tunnecessary a \t b\nDate: 1\t2\n\n",
     {"1 2", "Remove unnecessary a   b", ""}},
    {"decodedTabIsOneSpace", "Subject: =?utf-8?q?a=09b?=\n\n", {"", "a b", ""}},
    {"foldingWithCrLf", "Subject: one\r\n two\r\n\r\n", {"", "one two", ""}},
    {"foldedValueStartsOnNextLine", "Subject:\n   later\n\n", {"", "later", ""}},
    {"blankLineIsAContinuation", "Subject: a\n  \nFrom: f\n\n", {"", "a  ", "f"}},
    {"foldOfAnUnwantedField", "Received: x\n Subject: no\nSubject: yes\n\n", {"", "yes", ""}},
    {"lineWithoutColonEndsTheField", "Subject: a\nnonsense\n b\n\n", {"", "a", ""}},
    {"noEmptyLineReadToTheEnd", "Subject: s\nFrom: f", {"", "s", "f"}},
    {"dateNotDecoded", "Date: =?utf-8?q?x?=\n\n", {"=?utf-8?q?x?=", "", ""}},
    {"foldedWordsJoin",
     "Subject: =?iso-8859-2?q?=A1?=\n =?iso-8859-15?q?=A4?=\r\n\t=?windows-1252?q?=80?=\n\n",
     {"", "\xc4\x84\xe2\x82\xac\xe2\x82\xac", ""}},
    {"fromDecodedOutsideTheAddress",
     "From: =?utf-8?b?SsO2cmc=?= <=?utf-8?q?x?=@example.org>\n\n",
     {"", "", "J\xc3\xb6rg <=?utf-8?q?x?=@example.org>"}},
    {"malformedWordKept",
     "Subject: =?utf-8?b?!!!?= =?utf-8?q?ok?=\n\n",
     {"", "=?utf-8?b?!!!?= ok", ""}},
    {"rawBytesMadeUtf8",
     "Subject: caf\xe9 \xc3\xa9\nFrom: Yeni s\xfcr\xfcm <y@x>\nDate: 1 \x80\n\n",
     {"1 \xe2\x82\xac", "caf\xc3\xa9 \xc3\xa9", "Yeni s\xc3\xbcr\xc3\xbcm <y@x>"}},
    {"longValueCut", "Subject: " + LONG + "\nFrom: f\n\n", {"", CUT, "f"}},
    {"longFoldedValueCut",
     "Subject: " + LONG.substr(0, 600) + "\n " + LONG.substr(0, 600) + "\n\n",
     {"", LONG.substr(0, 600) + " " + LONG.substr(0, FIELD_LIMIT - 601), ""}},
    {"longNameSkipped", std::string(300, 'N') + ": x\nSubject: s\n\n", {"", "s", ""}},
};

TEST(InternetHeaders, ReadsTheFirstDateSubjectAndFromOfTheHeader) {
  for (const HeaderCase& c : HEADER_CASES) {
    EXPECT_EQ(read(c.bytes), c.expected) << c.name;
    EXPECT_EQ(readTrickled(c.bytes), c.expected) << c.name << ", a byte at a time";
  }
}

// Nothing after the empty line is read: a message with a large body costs
// one read.
TEST(InternetHeaders, StopsReadingAtTheEmptyLine) {
  // The header takes 12 bytes and the body three blocks, so one read of READ_BLOCK bytes leaves
  // 8204 unread, more than the one block asked for below.
  std::string message = "Subject: s\n\n" + std::string(3 * READ_BLOCK, 'b');
  MemoryMessageFile file(message);
  MessageSummary summary;
  readMessageHeaders(file, summary, MessageFormat::internet);
  EXPECT_EQ(file.reads, 1);
  EXPECT_GT(file.unread(), READ_BLOCK);
}

// A header without an empty line goes on into the next block.
TEST(InternetHeaders, AHeaderLongerThanABlockIsReadOn) {
  // The first line has 4106 bytes before its line feed, so Subject starts beyond the first block
  // of 4096.
  std::string message = "Received: " + std::string(READ_BLOCK, 'r') + "\nSubject: late\n\n";
  EXPECT_EQ(read(message).subject, "late");
}

// An encoded control character is decoded like any other and reaches the
// terminal only as "?", by the masking every value goes through.
TEST(InternetHeaders, ADecodedControlCharacterIsMaskedWhenWritten) {
  MessageSummary summary = read(
      "Subject: =?utf-8?q?=1B]0;owned=07_x?= =?iso-8859-2?q?=9B2J?=\nFrom: "
      "=?utf-8?b?G1sybUFubg==?= <a@b>\n\n");
  // The literal is split after \x9b because a hex escape takes in every hex digit that follows,
  // and the "2" would become part of it.
  EXPECT_EQ(summary.subject,
            "\x1b]0;owned\x07 x\xc2\x9b"
            "2J");
  StringSink screen;
  {
    // The inner block ends the stream's life before the screen is compared, so that output held
    // back until then would count too.
    ConsoleStream report(screen);
    report.textMaskingControls(summary.subject).lineEnd();
    report.textMaskingControls(summary.from).lineEnd();
  }
  // The character U+009B takes two bytes in UTF-8 and is masked as one "?".
  EXPECT_EQ(screen.written, "?]0;owned? x?2J\n?[2mAnn <a@b>\n");
}

// The same file read as new mail and as an Internet message: the folder's
// format picks the reader.
TEST(InternetHeaders, TheFormatPicksTheReader) {
  // Both labels are padded to column 15, so either reader finds a value. The new-mail reader
  // passes the empty line and keeps the last Subject; the Internet reader keeps the first and
  // stops at the empty line.
  const std::string bytes = "Subject:       value column\n\nSubject:       body\n";
  MessageSummary summary;
  MemoryMessageFile asNewMail(bytes);
  readMessageHeaders(asNewMail, summary, MessageFormat::newMail);
  EXPECT_EQ(summary.subject, "body");
  MemoryMessageFile asInternet(bytes);
  readMessageHeaders(asInternet, summary, MessageFormat::internet);
  EXPECT_EQ(summary.subject, "value column");
}

}  // namespace
