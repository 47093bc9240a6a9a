/*
 * Runs the whole check over folders held in memory and compares the exact screen text, along with
 * the screen as it stood at each wait for a key. The plainer tests go through check(), which
 * builds the context, runs it and returns both; tests that need a failing sink, a record of writes
 * or a hook build their own context. messages() and fullEntry() belong together: message n carries
 * the values that entry n must show. Paging, failed writes and handed-over reading are tables with
 * one test per row.
 */
#include "app/check_run.h"
#include "tests/message_text.h"
#include "tests/test_doubles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <regex>
#include <vector>

namespace {

// Only a recognisable number: the confinement test checks that this same value reaches the hook.
constexpr int FAKE_FOLDER_DESCRIPTOR = 42;

using FakeMessage = ScriptedFolder::Message;

// `opens`, if given, counts the files opened (readers open side by side).
std::unique_ptr<MailFolder> fakeFolder(std::vector<FakeMessage> messages,
                                       std::atomic<int>* opens = nullptr) {
  auto folder = std::make_unique<ScriptedFolder>(std::move(messages));
  folder->folderDescriptor = FAKE_FOLDER_DESCRIPTOR;
  if (opens != nullptr) {
    folder->cue = [opens](ScriptedCall call, std::size_t, const std::string&) {
      // Counts attempts to open, so a message without content counts as well. The counter is
      // atomic because readers may open on several threads at once.
      if (call == ScriptedCall::openingMessage) ++*opens;
      return true;
    };
  }
  return folder;
}

std::string summaryLine(int count) {
  // The two line ends are written after the key has been read, so a screen captured at the
  // summary's wait ends with the prompt itself.
  return "  " + std::to_string(count) + SUMMARY_PROMPT + "\n\n";
}

struct CheckedRun {
  std::string output;
  std::vector<std::string> shownAtWait;
};

// Runs a check of a folder holding `messages` (nullopt: the folder is missing).
CheckedRun check(std::optional<std::vector<FakeMessage>> messages, CheckOptions options = {},
                 std::vector<int> keys = {}, ReadAheadPlan plan = {}) {
  StringSink screen;
  ScriptedKeys scripted(screen, std::move(keys));
  {
    // The stream's life ends with this block, before the text in the sink is read for the result.
    ConsoleStream report(screen);
    RunContext context{report, &scripted, loginMoment,
                       [&](const std::string& path) -> std::unique_ptr<MailFolder> {
                         EXPECT_EQ(path, "/home/ann/newmail");
                         // A null folder is how the hook reports that there is none; the check
                         // must take it like an empty one.
                         if (!messages) return nullptr;
                         return fakeFolder(*messages);
                       }};
    context.readAhead = std::move(plan);
    // Holds each caller of this helper to a complete result, the missing folder included. Tests
    // that expect an incomplete or failed check therefore call runCheck themselves.
    EXPECT_EQ(runCheck(options, CheckArguments{"/home/ann/newmail", "ann", "mercury"}, context),
              RunResult::complete);
  }
  return CheckedRun{screen.written, scripted.shownAtWait};
}

ReadAheadPlan readAheadForced() {
  return forcedReaders(4, 8);
}

ReadAheadPlan readAheadOff() {
  // Keeps the default window, so that this plan sets the number of readers and leaves the
  // look-ahead as it is.
  return forcedReaders(0, ReadAheadPlan{}.window);
}

std::string header(const std::string& date, const std::string& subject, const std::string& from) {
  return padded("Date:", date) + "\n" + padded("Subject:", subject) + "\n" + padded("From:", from) +
         "\nX-Id: 1\n\nhi\n";
}

std::vector<FakeMessage> messages(int count) {
  std::vector<FakeMessage> all;
  for (int i = 1; i <= count; ++i) {
    std::string n = std::to_string(i);
    all.push_back({n + ".CNM", header("date" + n, "subject" + n, "from" + n)});
  }
  return all;
}

std::string fullEntry(int n) {
  std::string s = std::to_string(n);
  // Three value lines and a blank one. The number shares the first line, so the entry counts four
  // lines toward the page: one for each value and one for the closing line end.
  return s + ")\tDate:\t\tdate" + s + "\n\tSubject:\tsubject" + s + "\n\tFrom:\t\tfrom" + s +
         "\n\n";
}

TEST(CheckRun, EmptyFolderShowsOpeningAndSummaryAndWaits) {
  CheckedRun run = check(std::vector<FakeMessage>{});
  EXPECT_EQ(run.output, FIXED_OPENING + summaryLine(0));
  ASSERT_EQ(run.shownAtWait.size(), 1u);
  // No line end yet: the prompt must be on screen, and the cursor still behind it, while the check
  // waits.
  EXPECT_EQ(run.shownAtWait[0], FIXED_OPENING + "  0" + SUMMARY_PROMPT);
}

TEST(CheckRun, MissingFolderReadsAsNoNewMail) {
  CheckedRun run = check(std::nullopt);
  EXPECT_EQ(run.output, FIXED_OPENING + summaryLine(0));
  EXPECT_EQ(run.shownAtWait.size(), 1u);
}

TEST(CheckRun, HideWithNoMailWritesNothingAndDoesNotWait) {
  CheckOptions hide;
  hide.hideWhenEmpty = true;
  // An empty folder and a missing one must both leave the screen untouched, without even the
  // opening lines.
  for (auto folder : {std::optional<std::vector<FakeMessage>>{std::vector<FakeMessage>{}},
                      std::optional<std::vector<FakeMessage>>{}}) {
    CheckedRun run = check(folder, hide);
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(run.shownAtWait.empty());
  }
}

TEST(CheckRun, HideWithMailWritesTheWholeReport) {
  CheckOptions hide;
  hide.hideWhenEmpty = true;
  CheckedRun run = check(messages(1), hide);
  EXPECT_EQ(run.output, FIXED_OPENING + fullEntry(1) + summaryLine(1));
}

TEST(CheckRun, EntriesAreNumberedInSearchOrderWithTheirOwnValues) {
  // runCheck reuses one summary object for all entries, so the second and third messages, which
  // lack headers or any content, would show values left over from the first if it were not
  // cleared. The unreadable third message still gets its number and counts in the summary.
  std::vector<FakeMessage> folder{
      {"b.CNM", header("Wed, 5 Jul 1995", "Meeting at ten", "bob@venus")},
      {"a.cnm", "Subject:       only a subject\n"},
      {"gone.CNM", std::nullopt},
  };
  CheckedRun run = check(folder);
  EXPECT_EQ(run.output, FIXED_OPENING +
                            "1)\tDate:\t\tWed, 5 Jul 1995\n\tSubject:\tMeeting at ten\n"
                            "\tFrom:\t\tbob@venus\n\n"
                            "2)\tDate:\t\t\n\tSubject:\tonly a subject\n\tFrom:\t\t\n\n"
                            "3)\tDate:\t\t\n\tSubject:\t\n\tFrom:\t\t\n\n" +
                            summaryLine(3));
}

TEST(CheckRun, SwitchedOffLinesLeaveBareNumbers) {
  CheckOptions bare;
  bare.showDate = bare.showSubject = bare.showFrom = false;
  // Without value lines the entry's closing line end directly follows the number, so no blank line
  // separates entries. With one value line or more, that same line end makes the blank line, as
  // the subject-only case below shows.
  EXPECT_EQ(check(messages(3), bare).output, FIXED_OPENING + "1)\n2)\n3)\n" + summaryLine(3));

  CheckOptions subjectOnly;
  subjectOnly.showDate = subjectOnly.showFrom = false;
  EXPECT_EQ(
      check(messages(2), subjectOnly).output,
      FIXED_OPENING + "1)\tSubject:\tsubject1\n\n2)\tSubject:\tsubject2\n\n" + summaryLine(2));
}

TEST(CheckRun, ControlBytesInValuesAreShownAsQuestionMarks) {
  std::vector<FakeMessage> folder{
      {"x.CNM", "Subject:       \x1b[2J\tred\x07\x7f\xe9t\xc3\xa9\n"},
  };
  CheckOptions subjectOnly;
  subjectOnly.showDate = subjectOnly.showFrom = false;
  EXPECT_EQ(check(folder, subjectOnly).output,
            FIXED_OPENING + "1)\tSubject:\t?[2J\tred??\xc3\xa9t\xc3\xa9\n\n" + summaryLine(1))
      << "a raw byte that is no UTF-8 is read in windows-1252";
}

// The number of the last entry on screen when each wait began.
std::vector<int> entriesAtWaits(const CheckedRun& run) {
  std::vector<int> counts;
  // Matches a number and ")" only at the start of a line, so digits in the opening lines or in
  // values do not count. Each captured screen holds everything written so far, hence the last
  // match is the newest entry; with no entry yet the result is 0.
  std::regex entry("(^|\n)([0-9]+)\\)");
  for (const std::string& shown : run.shownAtWait) {
    int last = 0;
    for (std::sregex_iterator it(shown.begin(), shown.end(), entry), end; it != end; ++it) {
      last = std::stoi((*it)[2]);
    }
    counts.push_back(last);
  }
  return counts;
}

// `keys` answer the waits in order, one code to a wait, and `waitsAfterEntry` lists the entry that
// was last on screen at each of those waits.
struct PagingCase {
  const char* name;
  int messages;
  bool date, subject, from, continuous;
  std::vector<int> keys;
  std::vector<int> waitsAfterEntry;  // the last one is the summary's wait
};

// Names the case in test output, rather than dumping its bytes.
void PrintTo(const PagingCase& c, std::ostream* out) {
  *out << c.name;
}

// A page is full at 20 counted lines, and the opening lines bring 3 to the first page. Full
// entries count 4: after four the count is 19 and nothing happens, after five it is 23 and the
// check pauses. Later pages start from 0, so the next pause comes after five more. Entries with
// one value count 2 (3 + 9 * 2 = 21, then ten per page), bare ones 1 (3 + 17 = 20, then twenty per
// page). In the row with 0 and 67, the 0 answers the first prompt and 67, the code of "C", the
// second.
const PagingCase PAGING_CASES[] = {
    {"fourFullEntriesNeverPause", 4, true, true, true, false, {}, {4}},
    {"fiveFullEntriesPauseOnce", 5, true, true, true, false, {}, {5, 5}},
    {"everyFifthFullEntry", 16, true, true, true, false, {}, {5, 10, 15, 16}},
    {"oneLineEntries", 30, true, false, false, false, {}, {9, 19, 29, 30}},
    {"bareEntries", 40, false, false, false, false, {}, {17, 37, 40}},
    {"answerLowerCaseC", 30, true, true, true, false, {'c'}, {5, 30}},
    {"answerUpperCaseC", 30, true, true, true, false, {'C'}, {5, 30}},
    {"otherKeyGoesOnPaging", 11, true, true, true, false, {' ', 'x'}, {5, 10, 11}},
    {"cursorKeyPassesTheNextPrompt", 16, true, true, true, false, {224, 77, ' '}, {5, 10, 15, 16}},
    {"heldF9CodeReadsAsC", 30, true, true, true, false, {0, 67}, {5, 10, 30}},
    {"continuousOptionNeverPauses", 100, true, true, true, true, {}, {100}},
};

class Paging : public testing::TestWithParam<PagingCase> {};

TEST_P(Paging, PausesAfterEachScreenful) {
  const PagingCase& c = GetParam();
  CheckOptions options;
  options.showDate = c.date;
  options.showSubject = c.subject;
  options.showFrom = c.from;
  options.continuous = c.continuous;
  CheckedRun run = check(messages(c.messages), options, c.keys);
  // When the last entry also fills the page, its number stands twice: once for the page prompt and
  // once for the summary, as in {5, 5}.
  EXPECT_EQ(entriesAtWaits(run), c.waitsAfterEntry);
  // Read ahead by every reader from the first message, and read one at a time.
  for (const ReadAheadPlan& plan : {readAheadForced(), readAheadOff()}) {
    CheckedRun other = check(messages(c.messages), options, c.keys, plan);
    // The first run used the default plan. Output and waits are both compared, because equal final
    // text alone would not show that the pauses came at the same moments.
    EXPECT_EQ(other.output, run.output) << plan.readers;
    EXPECT_EQ(other.shownAtWait, run.shownAtWait) << plan.readers;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Paging, testing::ValuesIn(PAGING_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Paging, PromptStandsAloneBetweenEntries) {
  CheckedRun run = check(messages(6));
  std::string expected = FIXED_OPENING;
  for (int n = 1; n <= 5; ++n) expected += fullEntry(n);
  ASSERT_EQ(run.shownAtWait.size(), 2u);
  EXPECT_EQ(run.shownAtWait[0], expected + PAGE_PROMPT);
  // The line ends after the page prompt are written once the key has come, so they are missing
  // from the screen captured at the wait and present in the full output.
  expected += PAGE_PROMPT + "\n\n" + fullEntry(6) + summaryLine(6);
  EXPECT_EQ(run.output, expected);
}

TEST(Paging, OnlyCOrLowerCaseCSwitchesTheRestOfTheRunToContinuous) {
  for (int key : {'c', 'C'}) {
    CheckedRun run = check(messages(25), {}, {key});
    EXPECT_EQ(entriesAtWaits(run), (std::vector<int>{5, 25})) << key;
    // Searches on from just behind the first page prompt: there must be no second one in the rest
    // of the run.
    EXPECT_EQ(run.output.find(PAGE_PROMPT, run.output.find(PAGE_PROMPT) + 1), std::string::npos);
  }
  for (int key : {'x', 'd', '\r'}) {
    // One key is given for several prompts, and paging goes on after it has been used up. The 25th
    // entry fills the fifth page, so it is followed by a page prompt and then by the summary's
    // wait.
    EXPECT_EQ(entriesAtWaits(check(messages(25), {}, {key})),
              (std::vector<int>{5, 10, 15, 20, 25, 25}))
        << key;
  }
}

// Takes writes until write number `failAt` (from 0), then refuses every one.
class FailingSink : public StringSink {
 public:
  explicit FailingSink(int failAt) : failAt_(failAt) {}
  bool write(std::string_view bytes, int& error) override {
    // Refused writes are counted as well, so the sink never recovers once it has failed. With
    // failAt 3, writes 0 to 2 reach the screen and nothing after them does.
    if (writes_++ >= failAt_) {
      error = ENOSPC;
      return false;
    }
    return StringSink::write(bytes, error);
  }

 private:
  int failAt_;
  int writes_ = 0;
};

// `opens` is the number of messages opened before the check gave up, and `waits` the number of
// times a key was asked for.
struct FailedWriteCase {
  const char* name;
  int messages;
  bool continuous;
  int failAt;  // the opening lines are three writes, each entry one (from write 3 on)
  int opens;
  std::size_t waits;
};

// Names the case in test output, rather than dumping its bytes.
void PrintTo(const FailedWriteCase& c, std::ostream* out) {
  *out << c.name;
}

// Entry n is write 2 + n, so the fifth is write 7, the page prompt write 8 and the line end after
// the key write 9. A prompt that fails must not wait: failing at 8 gives five opens and no wait,
// failing at 9 gives the same five opens and one wait. In the continuous row the three entries are
// writes 3 to 5, which makes the summary prompt write 6. Failing at 0 opens nothing, as the loop
// tests the stream before it asks for a message.
const FailedWriteCase FAILED_WRITE_CASES[] = {
    {"atTheOpeningLines", 30, false, 0, 0, 0}, {"atTheFirstEntry", 30, false, 3, 1, 0},
    {"atTheSecondEntry", 30, false, 4, 2, 0},  {"atThePagePrompt", 30, false, 8, 5, 0},
    {"afterThePageWait", 30, false, 9, 5, 1},  {"atTheSummaryPrompt", 3, true, 6, 3, 0},
};

class FailedWrite : public testing::TestWithParam<FailedWriteCase> {};

TEST_P(FailedWrite, EndsTheCheckWithoutReadingOrWaitingFurther) {
  const FailedWriteCase& c = GetParam();
  FailingSink screen(c.failAt);
  ScriptedKeys keys(screen, {});
  std::atomic<int> opens{0};
  CheckOptions options;
  options.continuous = c.continuous;
  ConsoleStream report(screen);
  RunContext context{report, &keys, loginMoment,
                     [&](const std::string&) -> std::unique_ptr<MailFolder> {
                       return fakeFolder(messages(c.messages), &opens);
                     }};
  // One message at a time, so that the opens counted are those the report
  // asked for; readers ahead of it stop within their window.
  context.readAhead = readAheadOff();
  runCheck(options, CheckArguments{"/home/ann/newmail", "ann", "mercury"}, context);
  // The stream has to remember the failure and its first cause after the check is over; this is
  // why it is not confined to an inner block here.
  EXPECT_TRUE(report.failed());
  EXPECT_EQ(report.error(), ENOSPC);
  EXPECT_EQ(opens.load(), c.opens);
  EXPECT_EQ(keys.shownAtWait.size(), c.waits);
}

INSTANTIATE_TEST_SUITE_P(Table, FailedWrite, testing::ValuesIn(FAILED_WRITE_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

// Keeps each write apart, as well as the whole.
class WriteRecorder : public StringSink {
 public:
  bool write(std::string_view bytes, int& error) override {
    // The bytes are copied, because the view is only good for the length of the call.
    writes.emplace_back(bytes);
    return StringSink::write(bytes, error);
  }
  std::vector<std::string> writes;
};

TEST(CheckRun, EachEntryGoesOutInOneWrite) {
  struct Shown {
    CheckOptions options;
    // The text expected for entry n. The lambdas below capture nothing, so they convert to this
    // plain function pointer.
    std::string (*entry)(int);
  };
  const Shown cases[] = {
      {CheckOptions{.continuous = true}, fullEntry},
      {CheckOptions{.showDate = false, .showFrom = false, .continuous = true},
       [](int n) {
         std::string s = std::to_string(n);
         return s + ")\tSubject:\tsubject" + s + "\n\n";
       }},
      {CheckOptions{.showDate = false, .showSubject = false, .showFrom = false, .continuous = true},
       [](int n) { return std::to_string(n) + ")\n"; }},
  };
  for (const Shown& c : cases) {
    WriteRecorder screen;
    ScriptedKeys keys(screen, {});
    {
      ConsoleStream report(screen);
      RunContext context{report, &keys, loginMoment,
                         [](const std::string&) -> std::unique_ptr<MailFolder> {
                           return fakeFolder(messages(3));
                         }};
      context.readAhead = readAheadOff();
      runCheck(c.options, CheckArguments{"/home/ann/newmail", "ann", "mercury"}, context);
    }
    // Three writes for the opening lines, one for each of the three entries, and three at the end:
    // the summary prompt and two line ends. The cases are all continuous, so no page prompt shifts
    // these positions; entry 1 is write 3 and the summary prompt write 6.
    ASSERT_EQ(screen.writes.size(), 3u + 3u + 3u);
    for (int n = 1; n <= 3; ++n) {
      EXPECT_EQ(screen.writes[static_cast<std::size_t>(2 + n)], c.entry(n)) << n;
    }
    EXPECT_EQ(screen.writes[6], "  3 New message(s).  Press any key to continue...");
    // The prompt was on the screen before the wait.
    ASSERT_EQ(keys.shownAtWait.size(), 1u);
    EXPECT_TRUE(keys.shownAtWait[0].ends_with("Press any key to continue...")) << c.entry(1);
  }
}

// Where a folder is small enough to start no reader is the read-ahead's own
// test; here, that the check reads ahead as its caller plans.
TEST(CheckRun, ReadsAheadAsItsCallerPlans) {
  for (std::size_t readers : {std::size_t{0}, std::size_t{4}}) {
    CountingStarter threads;
    ReadAheadPlan plan = readAheadForced();
    // Both numbers are set together, so that neither the first start nor a later one can exceed
    // the number under test.
    plan.readers = plan.firstReaders = readers;
    plan.startThread = threads.starter();
    std::string expected =
        FIXED_OPENING + fullEntry(1) + fullEntry(2) + fullEntry(3) + summaryLine(3);
    EXPECT_EQ(check(messages(3), CheckOptions{.continuous = true}, {}, plan).output, expected);
    EXPECT_EQ(threads.started > 0, readers > 0) << readers;
    // An upper bound only: with three messages the reading may be over before a fourth reader is
    // needed. Whatever the number of threads, the text must be the same.
    EXPECT_LE(threads.started, readers);
  }
}

// Confinement costs a login with no new mail nothing: the hook is called only
// once a message is about to be read, and then once, with the folder's
// descriptor, before any message is opened or any reader started.
TEST(CheckRun, ConfinesOnlyRightBeforeTheFirstMessageIsRead) {
  struct Case {
    const char* what;
    std::optional<int> messages;  // nullopt: no folder
    bool hideWhenEmpty;
    int confinements;
  };
  const Case cases[] = {
      {"no folder", std::nullopt, false, 0},          {"an empty folder", 0, false, 0},
      {"an empty folder, hidden", 0, true, 0},        {"one message", 1, false, 1},
      {"one message, hidden when empty", 1, true, 1}, {"enough messages for readers", 40, false, 1},
  };
  for (const Case& c : cases) {
    std::atomic<int> opens{0};
    int confinements = 0;
    // -1 is a value no correct call leaves behind, so a hook that never ran cannot be mistaken for
    // one that ran before the first open.
    int opensWhenConfined = -1;
    int descriptorGiven = -1;
    CountingStarter threads;
    std::size_t threadsWhenConfined = 0;
    StringSink screen;
    ScriptedKeys keys(screen, {});
    {
      ConsoleStream report(screen);
      RunContext context{report, &keys, loginMoment,
                         [&](const std::string&) -> std::unique_ptr<MailFolder> {
                           if (!c.messages) return nullptr;
                           return fakeFolder(messages(*c.messages), &opens);
                         },
                         [&](const FolderDescriptors& folder, std::span<const int>) {
                           ++confinements;
                           // The counts are copied inside the hook, since by the time runCheck
                           // returns the messages have been opened and the order can no longer be
                           // seen.
                           opensWhenConfined = opens;
                           threadsWhenConfined = threads.started;
                           descriptorGiven = folder.folder;
                         }};
      ReadAheadPlan plan = readAheadForced();
      plan.startThread = threads.starter();
      context.readAhead = std::move(plan);
      CheckOptions options{.continuous = true};
      options.hideWhenEmpty = c.hideWhenEmpty;
      runCheck(options, CheckArguments{"/home/ann/newmail", "ann", "mercury"}, context);
    }
    EXPECT_EQ(confinements, c.confinements) << c.what;
    // Each message is opened exactly once, whether by the check's thread or by a reader; a missing
    // folder counts as none.
    EXPECT_EQ(opens.load(), c.messages.value_or(0)) << c.what;
    // Without a call of the hook the values noted above still hold their starting marks, and there
    // is nothing to compare.
    if (confinements == 0) continue;
    EXPECT_EQ(opensWhenConfined, 0) << c.what << ": a message was opened before";
    EXPECT_EQ(threadsWhenConfined, 0u) << c.what << ": a reader started before";
    EXPECT_EQ(descriptorGiven, FAKE_FOLDER_DESCRIPTOR) << c.what;
  }
}

// One ending of a reading done by another process: the source yields `count` messages and then
// reports `end`. `stuck` is the call blamed when there was no answer; the default fits a report
// that shows entry 1 and then hangs on the second message.
struct HandedCase {
  const char* name;
  int count;
  ReadingEnd end;
  bool hide;
  RunResult result;
  std::string errorLine;  // empty: none
  bool summaryShown;
  StuckCall stuck = {FolderCall::reading, "0002.CNM"};
};

void PrintTo(const HandedCase& c, std::ostream* out) {
  *out << c.name;
}

const std::string HANDED_PATH = "/home/ann/newmail";
// The test leaves the context's deadline at its default, which gives the 5 s in these lines. The
// last number in a StuckCall multiplies it: 6 deadlines make the 30 s of "wholeMessage". The empty
// row and the held row both hide an empty report and have no entries, yet only the held one shows
// the opening lines and the summary.
const HandedCase HANDED_CASES[] = {
    {"complete", 2, ReadingEnd::complete, false, RunResult::complete, "", true},
    {"emptyAndHidden", 0, ReadingEnd::complete, true, RunResult::complete, "", false},
    {"noAnswer", 1, ReadingEnd::noAnswer, false, RunResult::incomplete,
     "tarnic: " + HANDED_PATH +
         ": no answer for 5 s while reading 0002.CNM; the report ends here\n",
     true},
    // However the helper behaves: it showed no call, or the message took
    // six deadlines in all.
    {"noCallShown", 1, ReadingEnd::noAnswer, false, RunResult::incomplete,
     "tarnic: " + HANDED_PATH +
         ": no answer for 5 s, and the process reading the folder showed no call; the report "
         "ends here\n",
     true, StuckCall{FolderCall::listing, "", false, 1}},
    {"wholeMessage", 1, ReadingEnd::noAnswer, false, RunResult::incomplete,
     "tarnic: " + HANDED_PATH +
         ": no answer for 30 s while opening 0002.CNM; the report ends here\n",
     true, StuckCall{FolderCall::openingMessage, "0002.CNM", true, 6}},
    {"helperLost", 2, ReadingEnd::helperLost, false, RunResult::incomplete,
     "tarnic: " + HANDED_PATH +
         ": the process reading the folder ended before it had finished; the report ends here\n",
     true},
    // A held folder shows the opening lines even with -h: the check could
    // not tell whether there is mail.
    {"heldAndHidden", 0, ReadingEnd::folderHeld, true, RunResult::incomplete,
     "tarnic: " + HANDED_PATH +
         ": an earlier check still waits for an answer from this folder's file system; the "
         "report ends here\n",
     true},
};

class HandedOver : public testing::TestWithParam<HandedCase> {};

// Messages another process reads: the check opens, watches and confines
// nothing itself, and says why the messages ended early.
TEST_P(HandedOver, TheReportEndsAsTheHandOverDoes) {
  const HandedCase& c = GetParam();
  StringSink screen;
  StringSink errorText;
  ScriptedKeys keys(screen, {});
  ConsoleStream report(screen);
  ConsoleStream errors(errorText);
  bool touched = false;
  // Opening the folder here, confining the process and starting a watch all set the same flag, so
  // one check at the end covers the three. The watch hook also returns true, as a start that
  // worked would.
  RunContext context{report, &keys, loginMoment, [&](const std::string&) {
                       touched = true;
                       return std::unique_ptr<MailFolder>();
                     }};
  context.confine = [&](const FolderDescriptors&, std::span<const int>) { touched = true; };
  context.startWatch = [&](std::function<void()>) { return touched = true; };
  context.errors = &errors;
  // With this hook set, the messages come from the source it returns and the folder hook above
  // must stay unused.
  context.startHelper = [&](const HelperReading&) {
    return HelperMessages{std::make_unique<ScriptedSource>(c.count, c.end, c.stuck), -1};
  };
  CheckOptions options;
  options.hideWhenEmpty = c.hide;
  RunResult result = runCheck(options, CheckArguments{HANDED_PATH, "ann", "mercury"}, context);
  EXPECT_FALSE(touched) << "the check touched the folder itself";
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(errorText.written, c.errorLine);
  // The hidden empty report has no opening lines and no prompt, so the checks below would not
  // apply to it.
  if (!c.summaryShown) {
    EXPECT_EQ(screen.written, "");
    return;
  }
  EXPECT_TRUE(screen.written.starts_with(FIXED_OPENING)) << screen.written;
  // Only the two ends of the screen are compared; the entries in between are covered by the tests
  // above.
  EXPECT_TRUE(screen.written.ends_with(summaryLine(c.count))) << screen.written;
  // The one wait is the summary's. Paging is on, but at most two entries are shown, which stays
  // below a full page (3 + 2 * 4 = 11 of 20 lines).
  EXPECT_EQ(keys.shownAtWait.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, HandedOver, testing::ValuesIn(HANDED_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
