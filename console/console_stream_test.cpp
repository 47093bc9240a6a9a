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
    if (static_cast<int>(writes.size()) >= failAt) {
      error = ENOSPC;
      ++refused;
      return false;
    }
    writes.emplace_back(bytes);
    return true;
  }
  std::vector<std::string> writes;
  int failAt = 1000;
  int refused = 0;
};

TEST(ConsoleStream, PassesOnEachLineWholeAtItsEnd) {
  RecordingSink sink;
  ConsoleStream stream(sink);
  stream.text("  ").number(42).text(" New");
  EXPECT_TRUE(sink.writes.empty());
  stream.lineEnd();
  stream.number(0).lineEnd().lineEnd();
  EXPECT_EQ(sink.writes, (std::vector<std::string>{"  42 New\n", "0\n", "\n"}));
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
  stream.text("\t").textMaskingControls("\x1b[2J\tred\x07\x7f\x01\x1f \xe9t\xc3\xa9~").lineEnd();
  EXPECT_EQ(sink.writes, std::vector<std::string>{"\t?[2J\tred???? \xe9t\xc3\xa9~\n"});
}

}  // namespace
