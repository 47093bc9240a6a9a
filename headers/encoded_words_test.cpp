/*
 * Runs the two header decoders, decodeText and decodeAddressField, over tables of raw values and
 * compares each result byte for byte with the expected UTF-8. The small helpers below call a
 * decoder with its default fallback and hand back the string it filled; the test of fallback
 * charsets calls decodeText itself, since the fallback is what it varies. The tables cover
 * charsets, malformed and adjacent words, address fields and the RFC's samples, and the last test
 * varies the byte limit instead. No state passes from one case to the next, so rows can be added
 * or reordered freely.
 */
#include "headers/encoded_words.h"

#include <gtest/gtest.h>

#include <string>

#include "console/utf8.h"
#include "encoding/tables.h"

namespace {

// One row of a table: adding a row adds a case, with no new test code. Both strings are built from
// plain literals, which end at the first NUL, so a value holding a NUL byte would be cut short
// here.
struct WordCase {
  // Printed with a failure: the rows of a table share one EXPECT_EQ, so the line number alone
  // would not tell which row failed.
  const char* name;
  std::string raw;
  // The expected UTF-8 bytes. A hex escape swallows every hexadecimal digit that follows it, so a
  // literal must be split where such a letter comes next, as in "a?\x7F" followed by "b".
  std::string decoded;
};

// Longer than any result in the tables, so that their tests never meet the cut. A caller that
// names a fallback has to pass a limit too, as it comes first in the parameter list.
constexpr std::size_t ROOMY = 998;

// The output starts with old content on purpose: a decoder that appended to it, instead of
// replacing it, would fail every comparison, even the one that expects an empty result.
std::string text(const std::string& raw, std::size_t limit = ROOMY) {
  std::string out = "left from before";
  decodeText(raw, out, limit);
  return out;
}

std::string address(const std::string& raw, std::size_t limit = ROOMY) {
  std::string out = "left from before";
  decodeAddressField(raw, out, limit);
  return out;
}

// Each built-in set at the bytes where it parts from the others.
const WordCase CHARSET_CASES[] = {
    {"utf8Q", "=?UTF-8?Q?J=C3=B6rg?=", "J\xc3\xb6rg"},
    {"utf8B", "=?utf-8?B?4oKsIDEwMA==?=", "\xe2\x82\xac 100"},
    {"utf8NameCaseIgnored", "=?uTf-8?q?=C3=A9?=", "\xc3\xa9"},
    {"utf8InvalidBytesBecomeQuestionMarks", "=?utf-8?q?a=FFb=C3?=", "a?b?"},
    {"utf8Overlong", "=?utf-8?q?=C0=AF?=", "??"},
    {"utf8Surrogate", "=?utf-8?q?=ED=A0=80?=", "???"},
    {"usAscii", "=?US-ASCII?Q?plain_text?=", "plain text"},
    {"usAsciiIsWindows1252", "=?us-ascii?q?=E9=93?=", "\xc3\xa9\xe2\x80\x9c"},
    {"latin1IsWindows1252", "=?ISO-8859-1?Q?Parhelia=99?=", "Parhelia\xe2\x84\xa2"},
    {"latin1", "=?ISO-8859-1?Q?caf=E9_=A4_=B1?=", "caf\xc3\xa9 \xc2\xa4 \xc2\xb1"},
    {"latin2", "=?iso-8859-2?q?=A1=B1=A4=E8=FF?=",
     "\xc4\x84\xc4\x85\xc2\xa4\xc4\x8d\xcb\x99"},  // U+0104 U+0105 U+00A4 U+010D U+02D9
    {"latin9", "=?ISO-8859-15?Q?=A4=A6=BC=BE=E9?=",
     "\xe2\x82\xac\xc5\xa0\xc5\x92\xc5\xb8\xc3\xa9"},  // U+20AC U+0160 U+0152 U+0178 U+00E9
    {"windows1252", "=?windows-1252?q?=80=85=93x=94=9F?=",
     "\xe2\x82\xac\xe2\x80\xa6\xe2\x80\x9cx\xe2\x80\x9d\xc5\xb8"},
    // C1 controls, which the masking shows as "?".
    {"windows1252Undefined",
     "=?Windows-1252?Q?=81=8D=8F=90=9D?=", "\u0081\u008D\u008F\u0090\u009D"},
    {"labelWithBlanksAround", "=?latin1?q?=E9?=", "\xc3\xa9"},
    {"koi8R", "=?KOI8-R?B?8NLJ18XU?=", "\u041F\u0440\u0438\u0432\u0435\u0442"},
    {"windows1251", "=?windows-1251?q?=CC=E8=F0?=", "\u041C\u0438\u0440"},
    {"gb2312", "=?GB2312?B?1tDOxA==?=", "\u4E2D\u6587"},
    {"big5", "=?big5?q?=A4=A4=A4=E5?=", "\u4E2D\u6587"},
    {"iso2022Jp", "=?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?=", "\u65E5\u672C\u8A9E"},
    {"shiftJis", "=?shift_jis?q?=93=FA=96=7B?=", "\u65E5\u672C"},
    {"eucKr", "=?euc-kr?q?=C7=D1=B1=DB?=", "\uD55C\uAE00"},
    {"utf16", "=?utf-16be?b?AEEAQg==?=", "AB"},
    {"unmappableIsOneQuestionMark", "=?gbk?q?a=81=7Fb?=",
     "a?\x7F"
     "b"},
    {"windows1252AboveA0IsLatin1", "=?cp1252?q?=A4=E9?=", "\xc2\xa4\xc3\xa9"},
    {"rfc2231Language", "=?utf-8*de?q?=C3=BC?=", "\xc3\xbc"},
};

const WordCase TEXT_CASES[] = {
    {"noWords", "Meeting at ten", "Meeting at ten"},
    {"wordAmidText", "Re: =?utf-8?q?Caf=C3=A9?= tomorrow", "Re: Caf\xc3\xa9 tomorrow"},
    {"qUnderscoreIsBlank", "=?utf-8?q?a_b__c?=", "a b  c"},
    {"qHexEitherCase", "=?utf-8?q?=c3=a9=C3=A9?=", "\xc3\xa9\xc3\xa9"},
    {"adjacentWordsJoin", "=?utf-8?q?a?= =?utf-8?q?b?=\t =?utf-8?b?Yw==?=", "abc"},
    {"textBetweenWordsKept", "=?utf-8?q?a?= - =?utf-8?q?b?=", "a - b"},
    {"blanksBeforeFirstWordKept", "x  =?utf-8?q?a?=", "x  a"},
    {"blanksAfterLastWordKept", "=?utf-8?q?a?=  x", "a  x"},
    {"splitCharacterAcrossWords", "=?utf-8?q?=E2=82?= =?utf-8?q?=AC?=", "\xe2\x82\xac"},
    {"splitAcrossBAndQWords", "=?utf-8?q?omre=C5?= =?UTF-8?b?vmpl?=", "omre\xc5\xbeje"},
    {"splitAcrossAFold", "=?gb2312?b?1g==?=\r\n =?gb2312?b?0A==?=", "\u4E2D"},
    {"splitAcrossCharsetsIsNotJoined", "=?utf-8?q?=C5?= =?iso-8859-2?q?=BE?=", "?\u017E"},
    {"emptyWord",
     "=?utf-8?q?"
     "?=",
     ""},
    {"base64Unpadded", "=?utf-8?b?YWI?=", "ab"},
    {"base64TwoPad", "=?utf-8?B?YQ==?=", "a"},
    {"wordBesideOtherText", "[list]=?utf-8?q?x?=", "[list]x"},
    // Malformed words, and words of a set not known, are kept as written,
    // and the words after them are still decoded.
    {"unknownCharset", "=?x-klingon?q?=C1?= =?utf-8?q?ok?=", "=?x-klingon?q?=C1?= ok"},
    {"noClosing", "=?utf-8?q?open and =?utf-8?q?x?=", "=?utf-8?q?open and x"},
    {"badBase64Character", "=?utf-8?b?Y*==?= end", "=?utf-8?b?Y*==?= end"},
    {"base64LoneSixth", "=?utf-8?b?YWJjZ?=", "=?utf-8?b?YWJjZ?="},
    {"base64PaddingInside", "=?utf-8?b?YQ==YQ==?=", "=?utf-8?b?YQ==YQ==?="},
    {"badQEscape", "=?utf-8?q?=G1?=", "=?utf-8?q?=G1?="},
    {"qEscapeCutShort", "=?utf-8?q?ab=C?=", "=?utf-8?q?ab=C?="},
    {"unknownEncoding", "=?utf-8?x?abc?=", "=?utf-8?x?abc?="},
    {"emptyCharset", "=??q?abc?=", "=??q?abc?="},
    {"blankInsideWord", "=?utf-8?q?a b?=", "=?utf-8?q?a b?="},
    {"malformedBetweenWordsKeepsBlanks", "=?utf-8?q?a?= =?x?q?b?= =?utf-8?q?c?=", "a =?x?q?b?= c"},
    {"loneMarks", "=? ?= =?", "=? ?= =?"},
    // Raw bytes outside words are UTF-8 where they are, else windows-1252;
    // controls stay for the masking where values are written.
    {"rawBytesMadeUtf8", "\xe9t\xc3\xa9 \x1b[0m", "\xc3\xa9t\xc3\xa9 \x1b[0m"},
    {"rawBytesBesideAWord", "s\xfcr =?utf-8?q?=C3=BC?= \x93", "s\xc3\xbcr \xc3\xbc \xe2\x80\x9c"},
    {"decodedControlsKeptForMasking", "=?utf-8?q?=1B[2J=C2=9B?=", "\x1b[2J\xc2\x9b"},
};

// What is decoded hangs on whether the lexer finds a "<...>" piece outside quotes and comments. In
// unclosedQuote the quoted piece runs to the end and takes "<a@x>" with it, so the field counts as
// a bare address and its word stays as written. In listOfAddresses the word before "<a@x>" is
// decoded, while the one touching "@y" is kept, though both are plain text of the same field.
const WordCase ADDRESS_CASES[] = {
    {"displayName", "=?utf-8?q?J=C3=B6rg?= <jorg@example.org>", "J\xc3\xb6rg <jorg@example.org>"},
    {"displayNameOfWords", "=?utf-8?q?Ann?= =?utf-8?q?_Lee?= <a@b>", "Ann Lee <a@b>"},
    {"plainNameKept", "Ann Lee <ann@mercury>", "Ann Lee <ann@mercury>"},
    {"neverInsideAngleBrackets", "Ann <=?utf-8?q?boss?=@example.org>",
     "Ann <=?utf-8?q?boss?=@example.org>"},
    {"neverInABareAddress", "=?utf-8?q?boss?=@example.org", "=?utf-8?q?boss?=@example.org"},
    {"bareAddressWithComment", "ann@mercury (=?iso-8859-1?q?Ren=E9?=)",
     "ann@mercury (Ren\xc3\xa9)"},
    {"commentBesideDisplayName", "Ann (=?utf-8?q?=C3=A9?=) <a@b>", "Ann (\xc3\xa9) <a@b>"},
    {"quotedDisplayName", "\"=?utf-8?q?Lee=2C_Ann?=\" <a@b>", "\"Lee, Ann\" <a@b>"},
    {"quotedLocalPartOfBareAddress", "\"=?utf-8?q?x?=\"@example.org",
     "\"=?utf-8?q?x?=\"@example.org"},
    {"angleInsideQuotesIsName", "\"a < =?utf-8?q?b?=\" <c@d>", "\"a < b\" <c@d>"},
    {"wordTouchingTextDecoded", "David H=?ISO-8859-1?B?9g==?=hn <dh@x>",
     "David H\xc3\xb6hn <dh@x>"},
    {"wordAfterABareComma", "Lee,=?utf-8?q?Ann?= <a@b>", "Lee,Ann <a@b>"},
    {"wordTouchingABareAddress", "=?utf-8?q?x?=boss@example.org, A <a@b>",
     "=?utf-8?q?x?=boss@example.org, A <a@b>"},
    {"wordAfterAnAddressTouchingIt", "a@b.example=?utf-8?q?x?= <c@d>",
     "a@b.example=?utf-8?q?x?= <c@d>"},
    {"wordHoldingAtSign", "=?utf-8?q?evil@bank?= <a@b>", "=?utf-8?q?evil@bank?= <a@b>"},
    {"listOfAddresses", "=?utf-8?q?A?= <a@x>, =?utf-8?q?b?=@y, B <b@z>",
     "A <a@x>, =?utf-8?q?b?=@y, B <b@z>"},
    {"unclosedAngle", "=?utf-8?q?A?= <a@x", "A <a@x"},
    {"unclosedQuote", "\"=?utf-8?q?A?= <a@x>", "\"=?utf-8?q?A?= <a@x>"},
    {"escapedQuote", "\"a\\\" =?utf-8?q?b?=\" <c@d>", "\"a\\\" b\" <c@d>"},
};

// RFC 2047's own examples (its section 8), with the results it gives.
const WordCase RFC_2047_CASES[] = {
    {"one", "(=?ISO-8859-1?Q?a?=)", "(a)"},
    {"wordAndText", "(=?ISO-8859-1?Q?a?= b)", "(a b)"},
    {"twoWords", "(=?ISO-8859-1?Q?a?= =?ISO-8859-1?Q?b?=)", "(ab)"},
    {"twoBlanks", "(=?ISO-8859-1?Q?a?=  =?ISO-8859-1?Q?b?=)", "(ab)"},
    {"fold", "(=?ISO-8859-1?Q?a?=\r\n    =?ISO-8859-1?Q?b?=)", "(ab)"},
    {"underscore", "(=?ISO-8859-1?Q?a_b?=)", "(a b)"},
    {"twoCharsets", "(=?ISO-8859-1?Q?a?= =?ISO-8859-2?Q?_b?=)", "(a b)"},
    {"keithMoore", "=?US-ASCII?Q?Keith_Moore?= <moore@cs.utk.edu>",
     "Keith Moore <moore@cs.utk.edu>"},
    {"keld", "=?ISO-8859-1?Q?Keld_J=F8rn_Simonsen?= <keld@dkuug.dk>",
     "Keld J\u00F8rn Simonsen <keld@dkuug.dk>"},
    {"andre", "=?ISO-8859-1?Q?Andr=E9?= Pirard <PIRARD@vm1.ulg.ac.be>",
     "Andr\u00E9 Pirard <PIRARD@vm1.ulg.ac.be>"},
    {"subjectAcrossCharsets",
     "=?ISO-8859-1?B?SWYgeW91IGNhbiByZWFkIHRoaXMgeW8=?=\r\n"
     "    =?ISO-8859-2?B?dSB1bmRlcnN0YW5kIHRoZSBleGFtcGxlLg==?=",
     "If you can read this you understand the example."},
    {"olle", "=?ISO-8859-1?Q?Olle_J=E4rnefors?= <ojarnef@admin.kth.se>",
     "Olle J\u00E4rnefors <ojarnef@admin.kth.se>"},
    {"hebrewComment",
     "Nathaniel Borenstein <nsb@thumper.bellcore.com> (=?iso-8859-8?b?7eXs+SDv4SDp7Oj08A==?=)",
     "Nathaniel Borenstein <nsb@thumper.bellcore.com> "
     "(\u05DD\u05D5\u05DC\u05E9 \u05DF\u05D1 \u05D9\u05DC\u05D8\u05E4\u05E0)"},
};

TEST(EncodedWords, Rfc2047ExamplesDecodeAsItSays) {
  for (const WordCase& c : RFC_2047_CASES) {
    // EXPECT_EQ, not ASSERT_EQ, so that a failing row does not hide the rows after it.
    EXPECT_EQ(text(c.raw), c.decoded) << c.name;
    // A field of addresses shows names only beside "<...>" or in comments.
    if (c.raw.find_first_of("<(") != std::string::npos) {
      // Both decoders can share one expected value because no word in these rows stands inside
      // "<...>" or touches an "@". The row left out, subjectAcrossCharsets, has neither mark, so
      // as an address field it would keep its words undecoded.
      EXPECT_EQ(address(c.raw), c.decoded) << c.name << ", as an address field";
    }
  }
}

// Raw bytes that are no UTF-8 are read in the charset --charset names: one
// byte at a time for a single-byte charset, the whole text for a multi-byte
// one, whose pairs can look like UTF-8.
TEST(EncodedWords, RawBytesAreReadInTheFallbackCharset) {
  struct FallbackCase {
    const char* name;
    Encoding fallback;
    std::string raw;
    std::string decoded;
  };
  // In utf8StaysUtf8, C3 A9 is well-formed and stays one character, while the lone C1 after it is
  // read as KOI8-R. In gbkTextThatIsUtf8 the same C3 A9 could also be a GBK pair, but text that is
  // UTF-8 throughout wins. The word in the first row names its own charset, so the fallback does
  // not touch it.
  const FallbackCase cases[] = {
      {"koi8R", Encoding::koi8R, "\xF0\xD2\xC9\xD7\xC5\xD4 =?utf-8?q?=C3=A9?=",
       "\u041F\u0440\u0438\u0432\u0435\u0442 \u00E9"},
      {"utf8StaysUtf8", Encoding::koi8R, "\xC3\xA9\xC1", "\u00E9\u0430"},
      {"gbkPairsThatLookLikeUtf8", Encoding::gbk, "\xD6\xD0\xCE\xC4 x", "\u4E2D\u6587 x"},
      {"gbkTextThatIsUtf8", Encoding::gbk, "\xC3\xA9", "\u00E9"},
      {"utf8FallbackMarksTheRest", Encoding::utf8,
       "a\xE9"
       "b",
       "a?b"},
  };
  for (const FallbackCase& c : cases) {
    std::string out;
    decodeText(c.raw, out, ROOMY, c.fallback);
    EXPECT_EQ(out, c.decoded) << c.name;
  }
}

// The byte A4 shows that the label picks the table: it is the currency sign in the latin1 and
// latin2 rows, the euro sign in latin9, and half of a two-byte character in big5.
TEST(EncodedWords, EachCharsetDecodesWithItsOwnTable) {
  for (const WordCase& c : CHARSET_CASES) EXPECT_EQ(text(c.raw), c.decoded) << c.name;
}

TEST(EncodedWords, DecodesWordsInTextAndKeepsMalformedOnesAsWritten) {
  for (const WordCase& c : TEXT_CASES) EXPECT_EQ(text(c.raw), c.decoded) << c.name;
}

TEST(EncodedWords, DecodesNamesAndCommentsOfAnAddressButNeverTheAddress) {
  // The whole field is compared, so quotes, parentheses and angle brackets must come through
  // unchanged around the decoded names.
  for (const WordCase& c : ADDRESS_CASES) EXPECT_EQ(address(c.raw), c.decoded) << c.name;
}

// The cut falls between characters: a decoded character that does not fit
// is left out whole, and so is a raw one.
TEST(EncodedWords, TheResultIsCutAtTheLimitOnACharacterBoundary) {
  // Three euro signs of three bytes each, 9 bytes once decoded. A limit of 7 or 6 leaves room for
  // two of them, and 5 for one.
  const std::string euros = "=?utf-8?q?=E2=82=AC=E2=82=AC=E2=82=AC?=";
  EXPECT_EQ(text(euros, 7), "\xe2\x82\xac\xe2\x82\xac");
  EXPECT_EQ(text(euros, 6), "\xe2\x82\xac\xe2\x82\xac");
  EXPECT_EQ(text(euros, 5), "\xe2\x82\xac");
  EXPECT_EQ(text("ab\xc3\xa9", 3), "ab");
  EXPECT_EQ(text("ab\xc3\xa9", 4), "ab\xc3\xa9");
  EXPECT_EQ(text("abcdef", 4), "abcd");
  EXPECT_EQ(text("\xff\xfe\xfd", 2), "\xc3\xbf")
      << "bytes that are no UTF-8 are made UTF-8 first, then cut at a character";
  // Each decoded character takes two bytes, so the second would end at byte 4 and is dropped. The
  // blank after the word would still fit in byte 3, but nothing may follow a cut.
  EXPECT_EQ(address("=?utf-8?q?=C3=A9=C3=A9?= <a@b>", 3), "\xc3\xa9");
  std::string many;
  // The words have only blanks between them, so they form one batch: 600 bytes of ISO-8859-1 that
  // become 1200 bytes of UTF-8, well past the limit.
  for (int i = 0; i < 600; ++i) many += "=?iso-8859-1?q?=E9?= ";
  std::string decoded = text(many, 997);
  // The limit of 997 is odd and each character takes two bytes, so 498 of them fit, 996 bytes, and
  // the last byte stays unused.
  EXPECT_EQ(decoded.size(), 996u);
  // The size alone would not show where the cut fell: the last two bytes must form one whole
  // character.
  EXPECT_EQ(utf8SequenceLength(decoded.substr(decoded.size() - 2)), 2u);
}

}  // namespace
