// The messages an mbox holds, as the reader finds them: where they start,
// which are new, when a Content-Length is believed, and the same answer
// wherever a read or the block ends.
#include "mailfolder/mbox_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mailfolder/mbox_boundaries.h"
#include "tests/test_doubles.h"
#include "threads/reader_thread.h"

namespace {

// Each message found: "new " or "old " and its header as the reader gave it;
// with `places`, the places where messages may start come from there.
std::vector<std::string> messagesOf(MboxFile& file, std::size_t block,
                                    MboxBoundaries* places = nullptr) {
  MboxReader reader(file, block);
  if (places != nullptr) reader.takeBoundariesFrom(*places);
  std::vector<std::string> found;
  std::string header;
  std::function<void(std::string_view)> take = [&](std::string_view bytes) {
    header.append(bytes);
  };
  bool isNew = false;
  while (reader.next(take, isNew)) {
    found.push_back((isNew ? "new " : "old ") + header);
    header.clear();
  }
  return found;
}

struct MboxCase {
  const char* name;
  std::string text;
  std::vector<std::string> messages;
};

// By name: the bytes of a case hold padding.
void PrintTo(const MboxCase& c, std::ostream* out) {
  *out << c.name;
}

const std::string LONG_FIELD = "X-Long: " + std::string(300, 'x') + "\n";

const MboxCase CASES[] = {
    {"fromAtTheStart", "From ann Mon Jan  4\nSubject: one\n\nbody\n", {"new Subject: one\n"}},
    {"fromAfterAnEmptyLine",
     "From a\nSubject: one\n\nbody\n\nFrom b\nSubject: two\n\nmore\n",
     {"new Subject: one\n", "new Subject: two\n"}},
    {"fromRightAfterTheHeader",
     "From a\nSubject: one\n\nFrom b\nSubject: two\n",
     {"new Subject: one\n", "new Subject: two\n"}},
    {"fromInABodyWithoutAnEmptyLine",
     "From a\nSubject: one\n\nline\nFrom here on\n",
     {"new Subject: one\n"}},
    {"quotedFrom", "From a\nSubject: one\n\nline\n\n>From here on\n", {"new Subject: one\n"}},
    {"fromInABodyAfterAnEmptyLineIsABoundary",
     "From a\nSubject: one\n\nline\n\nFrom here on\n",
     {"new Subject: one\n", "new "}},
    {"contentLengthRight",
     "From a\nContent-Length: 16\n\nx\n\nFrom inside\n\nFrom b\nS: 2\n",
     {"new Content-Length: 16\n", "new S: 2\n"}},
    {"contentLengthEndingTheFile",
     "From a\nContent-Length: 15\n\nx\n\nFrom inside\n",
     {"new Content-Length: 15\n"}},
    {"contentLengthEndingMidLine",
     "From a\nContent-Length: 3\n\nabcFrom b\nS: 2\n",
     {"new Content-Length: 3\n", "new S: 2\n"}},
    {"contentLengthThenCrLf",
     "From a\nContent-Length: 2\n\nab\r\nFrom b\nS: 2\n",
     {"new Content-Length: 2\n", "new S: 2\n"}},
    {"contentLengthTooShort",
     "From a\nContent-Length: 4\n\nx\n\nFrom inside\n\nFrom b\n",
     {"new Content-Length: 4\n", "new ", "new "}},
    {"contentLengthBeyondTheEnd",
     "From a\nContent-Length: 999\n\nx\n\nFrom b\nS: 2\n",
     {"new Content-Length: 999\n", "new S: 2\n"}},
    {"contentLengthNotDigits",
     "From a\nContent-Length: 1x\n\nx\n\nFrom b\n",
     {"new Content-Length: 1x\n", "new "}},
    {"contentLengthWithBlanks",
     "From a\nContent-Length:  2 \r\n\nabFrom b\n",
     {"new Content-Length:  2 \r\n", "new "}},
    {"contentLengthFirstCounts",
     "From a\nContent-Length: 3\ncontent-length: 5\n\nabcFrom b\n",
     {"new Content-Length: 3\ncontent-length: 5\n", "new "}},
    {"crLf",
     "From a\r\nSubject: one\r\n\r\nbody\r\n\r\nFrom b\r\nSubject: two\r\n\r\n",
     {"new Subject: one\r\n", "new Subject: two\r\n"}},
    {"statusRead", "From a\nStatus: R\n\n", {"old Status: R\n"}},
    {"statusOld", "From a\nStatus: O\n\n", {"new Status: O\n"}},
    {"statusReadOld", "From a\nstatus:RO\n\n", {"old status:RO\n"}},
    {"statusFolded", "From a\nStatus: O\n R\n\n", {"old Status: O\n R\n"}},
    {"statusFirstCounts", "From a\nStatus: O\nStatus: R\n\n", {"new Status: O\nStatus: R\n"}},
    {"statusInTheBody", "From a\nS: 1\n\nStatus: R\n", {"new S: 1\n"}},
    {"xStatusDeleted", "From a\nX-Status: D\n\n", {"old X-Status: D\n"}},
    {"xStatusAnswered", "From a\nX-STATUS: A\n\n", {"new X-STATUS: A\n"}},
    {"xStatusTakesNoR", "From a\nX-Status: R\n\n", {"new X-Status: R\n"}},
    {"noFinalLineEnd", "From a\nSubject: one", {"new Subject: one"}},
    {"aFromLineAlone", "From a", {"new "}},
    {"fromLinesAlone", "From a\n\nFrom b\n", {"new ", "new "}},
    {"emptyFile", "", {}},
    {"notAnMbox", "Subject: one\n\nFrom b\n", {}},
    {"anEmptyLineFirst", "\nFrom a\nSubject: one\n\n", {}},
    {"aByteOrderMarkFirst",
     "\xef\xbb\xbf"
     "From a\n\n",
     {}},
    {"fromWithoutItsBlank", "From:a\n\n", {}},
    {"aLongLineThenFrom",
     "From a\nS: 1\n\n" + std::string(200, 'x') + "\nFrom b\n",
     {"new S: 1\n"}},
    {"aLongLineThenAnEmptyOneThenFrom",
     "From a\nS: 1\n\n" + std::string(200, 'x') + "\r\n\r\nFrom b\n" + std::string(90, 'y'),
     {"new S: 1\n", "new " + std::string(90, 'y')}},
    {"headerLongerThanTheBlock",
     "From a\n" + LONG_FIELD + "Status: R\n\nFrom b\n" + LONG_FIELD,
     {"old " + LONG_FIELD + "Status: R\n", "new " + LONG_FIELD}},
};

class MboxTable : public testing::TestWithParam<MboxCase> {};

TEST_P(MboxTable, GivesTheMessagesWhereverAReadEnds) {
  const MboxCase& c = GetParam();
  MemoryMbox whole(c.text);
  EXPECT_EQ(messagesOf(whole, MBOX_BLOCK), c.messages);
  for (std::uint64_t edge = 1; edge < c.text.size(); ++edge) {
    MemoryMbox cut(c.text);
    cut.edge = edge;
    for (std::size_t block : {std::size_t{64}, std::size_t{65}, MBOX_BLOCK}) {
      EXPECT_EQ(messagesOf(cut, block), c.messages)
          << "a read ending at " << edge << ", block " << block;
    }
  }
}

// Bodies scanned by other threads, in ranges of any size, give the same
// messages as the reader's own scan; with no thread the reader scans them.
TEST_P(MboxTable, GivesTheSameMessagesWithTheBodiesScannedInRanges) {
  const MboxCase& c = GetParam();
  for (std::size_t threads : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
    for (std::uint64_t range : {16u, 17u, 23u, 64u, 4096u}) {
      auto file = std::make_shared<MemoryMbox>(c.text);
      MboxBoundaries places(file, threads, startBackgroundThread, range);
      EXPECT_EQ(messagesOf(*file, 64, &places), c.messages)
          << threads << " threads, ranges of " << range;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MboxTable, testing::ValuesIn(CASES),
                         [](const auto& test) { return std::string(test.param.name); });

// A block that ends at every byte of the text: the block is as small as
// it may be, and the text is moved through it at each offset.
TEST(MboxReader, EveryBlockOffsetGivesTheSameMessages) {
  std::string text =
      "From a\r\nSubject: one\r\nContent-Length: 16\r\n\r\nFrom x\n\nbody\r\n\r\nFrom b\n"
      "Status: RO\n\nline\n\nFrom c\nX-Status: D\n\n";
  std::vector<std::string> wanted = {"new Subject: one\r\nContent-Length: 16\r\n",
                                     "old Status: RO\n", "old X-Status: D\n"};
  for (std::size_t pad = 0; pad < 64; ++pad) {
    // Messages before it shift the text against the block's edges.
    std::string padded;
    for (std::size_t i = 0; i < pad; ++i) padded += "From p\n\n";
    MemoryMbox file(padded + text);
    std::vector<std::string> found = messagesOf(file, 64);
    ASSERT_EQ(found.size(), pad + wanted.size()) << pad;
    EXPECT_EQ(std::vector<std::string>(found.begin() + static_cast<long>(pad), found.end()), wanted)
        << pad;
  }
}

// A file that grew since it was opened is read as far as it was then; one
// that shrank ends where its bytes do, without waiting.
TEST(MboxReader, ReadsUpToTheSizeAtOpenAndStopsWhereAShrunkFileEnds) {
  std::string first = "From a\nSubject: one\n\nbody\n\n";
  std::string second = "From b\nSubject: two\nStatus: R\n\nbody\n";
  struct Case {
    const char* what;
    std::string bytes;
    std::uint64_t sizeAtOpen;
    std::vector<std::string> messages;
  } cases[] = {
      {"grewDuringTheSecondHeader",
       first + second,
       first.size() + 20,
       {"new Subject: one\n", "new Subject: two\n"}},
      {"grewAfterTheFirst", first + second, first.size(), {"new Subject: one\n"}},
      {"shrankInTheSecond",
       first + second.substr(0, 10),
       first.size() + second.size(),
       {"new Subject: one\n", "new Sub"}},
      {"shrankToNothing", "", first.size(), {}},
  };
  for (const Case& c : cases) {
    MemoryMbox file(c.bytes, c.sizeAtOpen);
    EXPECT_EQ(messagesOf(file, 64), c.messages) << c.what;
  }
}

// A long mbox of every kind of message, its bodies scanned in ranges by
// several threads: the same messages as one reading, boundaries inside a
// believed Content-Length dropped.
TEST(MboxReader, RangesScannedInParallelGiveTheMessagesOfOneReading) {
  std::string text;
  for (int n = 0; n < 400; ++n) {
    std::string s = std::to_string(n);
    std::string body = n % 3 == 0 ? "x\n\nFrom inside " + s + "\n\n" : "line " + s + "\n";
    if (n % 7 == 0) body += std::string(static_cast<std::size_t>(n), 'b') + "\r\n\r\n";
    text += "From a" + s + "\n" + (n % 5 == 0 ? "Status: RO\n" : "") + "Subject: " + s + "\n";
    if (n % 3 == 0) text += "Content-Length: " + std::to_string(body.size()) + "\n";
    text += "\n" + body + (n % 4 == 0 ? "" : "\n");
  }
  MemoryMbox whole(text);
  std::vector<std::string> wanted = messagesOf(whole, MBOX_BLOCK);
  ASSERT_GT(wanted.size(), 300u);
  for (std::uint64_t range : {97u, 1000u, 65536u}) {
    auto file = std::make_shared<MemoryMbox>(text);
    MboxBoundaries places(file, 3, startBackgroundThread, range);
    EXPECT_EQ(messagesOf(*file, 256, &places), wanted) << range;
  }
}

// A believed Content-Length is passed over without a read of it.
TEST(MboxReader, ABelievedBodyIsNotRead) {
  std::string body(1 << 20, 'x');
  std::string text =
      "From a\nContent-Length: " + std::to_string(body.size()) + "\n\n" + body + "From b\n\n";
  MemoryMbox file(text);
  EXPECT_EQ(messagesOf(file, 4096).size(), 2u);
  EXPECT_LE(file.reads.load(), 4);
}

}  // namespace
