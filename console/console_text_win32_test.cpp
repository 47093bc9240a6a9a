/*
 * Runs consoleText over a table of byte strings, each with the code page for its non-UTF-8 bytes
 * and the exact wide text expected.
 */
#include "console/console_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr unsigned US_OEM = 437;
constexpr unsigned WESTERN = 1252;

TEST(ConsoleText, WellFormedUtf8ShowsAsItsCharactersOtherBytesAsTheCodePageReadsThem) {
  struct Case {
    std::string name;
    std::string bytes;
    unsigned codePage;
    std::wstring shown;
  };
  // Byte e9 must give U+0398 under 437 but U+00E9 under 1252, which shows that the code page
  // argument decides. In "ab\xe2\x82" the sequence lacks its third byte, so e2 and 82 are each
  // read by 1252, as U+00E2 and U+201A.
  const std::vector<Case> cases = {
      {"ASCII", "ann on mercury", US_OEM, L"ann on mercury"},
      {"a UTF-8 name", "Zo\xc3\xab", US_OEM, L"Zo\u00eb"},
      {"UTF-8 beyond 16 bits", "\xf0\x9f\x98\x80!", US_OEM, L"\U0001F600!"},
      {"three-byte UTF-8", "\xe2\x82\xac 5", US_OEM, L"\u20ac 5"},
      {"a Latin-1 subject in 437", "caf\xe9", US_OEM, L"caf\u0398"},
      {"a Latin-1 subject in 1252", "caf\xe9", WESTERN, L"caf\u00e9"},
      {"a mixed line: each run as it is", "Zo\xc3\xab \xe9t\xe9", WESTERN,
       L"Zo\u00eb \u00e9t\u00e9"},
      {"a lead byte without its continuation", "\xc3(", WESTERN, L"\u00c3("},
      {"a cut-off sequence at the end", "ab\xe2\x82", WESTERN, L"ab\u00e2\u201a"},
      {"an overlong form is not UTF-8", "\xc0\xaf", WESTERN, L"\u00c0\u00af"},
      {"an encoded surrogate is not UTF-8", "\xed\xa0\x80", WESTERN, L"\u00ed\u00a0\u20ac"},
      {"beyond U+10FFFF is not UTF-8", "\xf4\x90\x80\x80", WESTERN, L"\u00f4\u0090\u20ac\u20ac"},
      {"newlines become CR LF", "one\ntwo\n\n", US_OEM, L"one\r\ntwo\r\n\r\n"},
      {"a tab stays", "\tSubject:\tx", US_OEM, L"\tSubject:\tx"},
      {"nothing", "", US_OEM, L""},
  };
  // The case's name is printed on failure, as the loop itself does not tell which row went wrong.
  for (const auto& c : cases) EXPECT_EQ(consoleText(c.bytes, c.codePage), c.shown) << c.name;
}

}  // namespace
