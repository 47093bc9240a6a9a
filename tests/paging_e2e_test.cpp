// A long report in a real terminal: where it stops, what a key does there.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/paged_run.h"
#include "tests/pty_session.h"
#include "tests/report_text.h"
#include "tests/temp_folder.h"

namespace {

// The entry numbers in a report, in the order written.
std::vector<int> entryNumbers(const std::string& text) {
  std::regex entry("(^|\n)([0-9]+)\\)\t");
  std::vector<int> numbers;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), entry);
       it != std::sregex_iterator(); ++it) {
    numbers.push_back(std::stoi((*it)[2]));
  }
  return numbers;
}

// Entries numbered from 1 without a gap; each page prompt comes after a
// complete entry and, once answered, is followed by a blank line and the next
// entry or the summary.
testing::AssertionResult wellFormed(const std::string& text) {
  std::vector<int> numbers = entryNumbers(text);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i] != static_cast<int>(i) + 1) {
      return testing::AssertionFailure() << "entry " << i + 1 << " is numbered " << numbers[i];
    }
  }
  std::regex entryBeforePrompt("\n[0-9]+\\)\t[^\n]*\n(\t[^\n]*\n)*\n$");
  for (auto at = text.find(PAGE_PROMPT); at != std::string::npos;
       at = text.find(PAGE_PROMPT, at + 1)) {
    if (!std::regex_search(text.substr(0, at), entryBeforePrompt)) {
      return testing::AssertionFailure() << "a page prompt in the middle of an entry";
    }
    std::size_t after = at + PAGE_PROMPT.size();
    if (after == text.size()) continue;
    if (text.compare(after, 2, "\n\n") != 0 || after + 2 >= text.size() ||
        !(std::isdigit(static_cast<unsigned char>(text[after + 2])) || text[after + 2] == ' ')) {
      return testing::AssertionFailure() << "an answered page prompt not followed by the report";
    }
  }
  return testing::AssertionSuccess();
}

// A key pressed (none for the first step), then where the program must wait.
struct Step {
  std::string key;
  std::size_t pagePrompts;
  bool atSummary;
  int entries;  // written so far
};

struct PagingCase {
  const char* name;
  int messages;
  std::vector<std::string> options;
  std::vector<Step> steps;  // the last one waits at the summary
  std::string lastKey;
};

void PrintTo(const PagingCase& c, std::ostream* out) {
  *out << c.name;
}

class PagingThroughTerminal : public testing::TestWithParam<PagingCase> {};

TEST_P(PagingThroughTerminal, StopsWhereThePageIsFullAndTheKeyDecidesWhatFollows) {
  const PagingCase& c = GetParam();
  PagedRun run(c.messages, c.options);
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const Step& step = c.steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    if (!step.key.empty()) run.press(step.key);
    ASSERT_TRUE(run.waitsAt(step.pagePrompts, step.atSummary));
    std::string text = run.written();
    EXPECT_EQ(static_cast<int>(entryNumbers(text).size()), step.entries) << text;
    EXPECT_TRUE(wellFormed(text)) << text;
    if (step.atSummary) {
      EXPECT_TRUE(text.ends_with("\n\n  " + std::to_string(c.messages) + SUMMARY_PROMPT)) << text;
    }
  }
  ASSERT_TRUE(c.steps.back().atSummary);
  run.press(c.lastKey);
  int status = run.finish();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(run.written().ends_with(SUMMARY_PROMPT + "\n\n"));
}

// Full entries take four lines, so a page holds five after the opening lines;
// one-line entries take two, so the first page holds nine, later ones ten.
const PagingCase PAGING_CASES[] = {
    {"fourFullEntriesDoNotPause", 4, {}, {{"", 0, true, 4}}, " "},
    {"fiveFullEntriesPauseOnceBeforeTheSummary",
     5,
     {},
     {{"", 1, false, 5}, {" ", 1, true, 5}},
     " "},
    {"everyFifthEntryAndAnyKeyGoesOn",
     11,
     {},
     {{"", 1, false, 5}, {"x", 2, false, 10}, {" ", 2, true, 11}},
     "\r"},
    {"lowerCaseCSwitchesToContinuousButTheSummaryStillWaits",
     30,
     {},
     {{"", 1, false, 5}, {"c", 1, true, 30}},
     " "},
    {"capitalCSwitchesToContinuousButTheSummaryStillWaits",
     30,
     {},
     {{"", 1, false, 5}, {"C", 1, true, 30}},
     " "},
    {"theContinuousOptionNeverPauses", 30, {"-c"}, {{"", 0, true, 30}}, " "},
    {"oneLineEntriesPauseAfterTheNinthThenEveryTenth",
     30,
     {"-s", "-f"},
     {{"", 1, false, 9}, {" ", 2, false, 19}, {" ", 3, false, 29}, {" ", 3, true, 30}},
     " "},
    // Right arrow: 224 here, its scan code 77 at the next prompt, which is not "C".
    {"aCursorKeyLetsExactlyTheNextPromptPassAndIsNotC",
     30,
     {},
     {{"", 1, false, 5}, {"\x1b[C", 3, false, 15}, {" ", 4, false, 20}, {"c", 4, true, 30}},
     " "},
    // F9: 0, then 67 at the next prompt, which is "C".
    {"f9sHeldCodeReadsAsC", 30, {}, {{"", 1, false, 5}, {"\x1b[20~", 2, true, 30}}, " "},
    {"ctrlSAndCtrlQAreKeys",
     30,
     {},
     {{"", 1, false, 5}, {"\x13", 2, false, 10}, {"\x11", 3, false, 15}, {"c", 3, true, 30}},
     " "},
};

INSTANTIATE_TEST_SUITE_P(Table, PagingThroughTerminal, testing::ValuesIn(PAGING_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

// What the keyboard makes of a terminal's bytes. A Windows console turns
// them into key events its own way, so these do not apply to the Windows
// program under wine.
const PagingCase TERMINAL_BYTE_CASES[] = {
    // Shift-Tab is a sequence of no known key: 224, then 0 at the next prompt.
    {"anUnknownSequencesHeldCodeLetsTheNextPromptPass",
     30,
     {},
     {{"", 1, false, 5}, {"\x1b[Z", 3, false, 15}, {"c", 3, true, 30}},
     " "},
    // Escape alone is a key once nothing follows in time; the C after it is
    // the next key.
    {"aLoneEscapeThenCAreTwoKeys",
     30,
     {},
     {{"", 1, false, 5}, {"\x1b", 2, false, 10}, {"c", 2, true, 30}},
     " "},
    // Alt with a letter arrives as Escape (octal 033) and the letter together:
    // one key with a two-part code, 224 then 0, and not "C".
    {"altCIsOneKeyNotC",
     30,
     {},
     {{"", 1, false, 5}, {"\033c", 3, false, 15}, {"c", 3, true, 30}},
     " "},
    // A Latin-1 "é" (octal 351) is the lead byte of a character the "C" breaks
    // off: the lead byte is one key, the "C" the next.
    {"theKeyThatBreaksOffACharacterIsTheNextKey",
     30,
     {},
     {{"", 1, false, 5}, {"\351C", 2, true, 30}},
     " "},
};

INSTANTIATE_TEST_SUITE_P(TerminalBytes, PagingThroughTerminal,
                         testing::ValuesIn(TERMINAL_BYTE_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(PagingWithoutKeyboard, EveryPauseReturnsAtOnce) {
  TempFolder folder;
  fill(folder, 30);
  Detached run = runDetached({folder.str(), "ann", "mercury"});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(count(run.output, PAGE_PROMPT + "\n\n"), 6u);
  EXPECT_TRUE(run.output.ends_with("  30" + SUMMARY_PROMPT + "\n\n"));
}

}  // namespace
