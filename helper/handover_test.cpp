/*
 * Checks the byte stream that carries message summaries, with no process started: the append
 * functions build the records in memory and a HandoverReader takes them apart. The tests feed()
 * some bytes, then call next() for what those bytes complete: a summary, needMore while a record
 * is still partial, end, or broken. The last two are final, which the tests check by asking once
 * more. One changed byte in a well-formed record is enough to make several of the refused cases.
 */
#include "helper/handover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Result = HandoverReader::Result;

// The three values differ in their words as well as their number, so swapped fields or records
// fail the comparison.
MessageSummary summaryOf(int n) {
  std::string s = std::to_string(n);
  return {"day " + s, "subject " + s, "from " + s};
}

// Whatever comes, byte by byte or all at once, the records read the same,
// after the names listed or without them.
TEST(Handover, RecordsArriveInOrderHoweverTheBytesAreSplit) {
  for (bool listedFirst : {false, true}) {
    std::string bytes;
    // The listing never shows as a result of next(): both rounds must give the same three
    // summaries.
    if (listedFirst) appendListedRecord(bytes, 3);
    for (int n = 0; n < 3; ++n)
      appendSummaryRecord(bytes, static_cast<std::uint32_t>(n), summaryOf(n));
    appendEndRecord(bytes, 3);
    // A step of 1 or 7 cuts inside records; bytes.size() hands everything over in one feed.
    for (std::size_t step : {std::size_t{1}, std::size_t{7}, bytes.size()}) {
      HandoverReader reader;
      std::vector<MessageSummary> got;
      MessageSummary summary;
      Result last = Result::needMore;
      for (std::size_t at = 0; at < bytes.size(); at += step) {
        // substr() stops at the end of the bytes, so the last piece may be shorter than the step.
        // One piece can also complete several records, hence the inner loop until next() gives
        // something else.
        reader.feed(std::string_view(bytes).substr(at, step));
        while ((last = reader.next(summary)) == Result::summary) got.push_back(summary);
        ASSERT_NE(last, Result::broken) << step;
      }
      EXPECT_EQ(last, Result::end) << step;
      ASSERT_EQ(got.size(), 3u) << step;
      for (int n = 0; n < 3; ++n) EXPECT_EQ(got[static_cast<std::size_t>(n)], summaryOf(n));
      EXPECT_EQ(reader.next(summary), Result::end) << "the end stays the end";
    }
  }
}

// A long hand-over (a few hundred messages of a network folder) is held in
// a buffer no bigger than twice the bytes read between compactions and a
// chunk, and no record is lost or changed where the buffer is compacted,
// whatever record the cut falls in.
TEST(Handover, ALongHandOverIsHeldInABoundedBuffer) {
  // Subjects of 300 to 306 characters vary the record length, so the cuts keep falling at
  // different places.
  auto summaryAt = [](int n) {
    return MessageSummary{"day " + std::to_string(n),
                          std::string(300 + static_cast<std::size_t>(n % 7), 's'),
                          "from " + std::to_string(n)};
  };
  constexpr int COUNT = 600;  // well past COMPACTED_PAST bytes of records
  std::string bytes;
  for (int n = 0; n < COUNT; ++n)
    appendSummaryRecord(bytes, static_cast<std::uint32_t>(n), summaryAt(n));
  appendEndRecord(bytes, COUNT);
  // Without this many bytes the reader might never compact, and the checks below would prove
  // nothing.
  ASSERT_GT(bytes.size(), 2 * HandoverReader::COMPACTED_PAST);
  for (std::size_t step : {std::size_t{997}, std::size_t{4096}}) {
    HandoverReader reader;
    MessageSummary summary;
    Result last = Result::needMore;
    int got = 0;
    std::size_t mostHeld = 0;
    bool compacted = false;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
      std::size_t before = reader.heldBytes();
      reader.feed(std::string_view(bytes).substr(at, step));
      while ((last = reader.next(summary)) == Result::summary) {
        ASSERT_EQ(summary, summaryAt(got)) << step;
        ++got;
      }
      ASSERT_NE(last, Result::broken) << step;
      // Feeding only adds bytes, so holding fewer than before the feed means that read ones were
      // dropped.
      if (reader.heldBytes() < before) compacted = true;
      // Measured once the piece is drained, not at the peak right after feed().
      mostHeld = std::max(mostHeld, reader.heldBytes());
    }
    EXPECT_EQ(last, Result::end) << step;
    EXPECT_EQ(got, COUNT) << step;
    EXPECT_TRUE(compacted) << step;
    EXPECT_LE(mostHeld, 2 * (HandoverReader::COMPACTED_PAST + step)) << step;
  }
}

// Bytes a helper gone wrong (or taken over) might send: none is believed,
// and nothing after them is read.
TEST(Handover, ARecordThatMayNotFollowBreaksTheHandover) {
  auto record = [](std::uint32_t number) {
    std::string bytes;
    appendSummaryRecord(bytes, number, summaryOf(static_cast<int>(number)));
    return bytes;
  };
  std::string tooLong = record(0);
  tooLong[8] = '\xFF';  // the date's length: 0x10xx, past the bound
  // The low byte comes first: 0xFF then 0x10 make 0x10FF, or 4351.
  tooLong[9] = '\x10';
  std::string unknownType = record(0);
  unknownType[0] = '\x07';
  std::string padding = record(0);
  padding[2] = '\x01';
  std::string endWithValues;
  appendEndRecord(endWithValues, 0);
  endWithValues[8] = '\x01';
  std::string wrongCount;
  appendEndRecord(wrongCount, 2);
  auto listed = [](std::uint32_t names) {
    std::string bytes;
    appendListedRecord(bytes, names);
    return bytes;
  };
  std::string listedWithValues = listed(1);
  listedWithValues[10] = '\x01';
  struct Case {
    const char* name;
    std::string bytes;
    // How many good summaries must still be read before the break: record(0) + record(2) gives
    // one, then broken.
    std::size_t summariesFirst;
  };
  const Case cases[] = {
      {"a skipped number", record(0) + record(2), 1},
      {"a number again", record(0) + record(0), 1},
      {"starting past 0", record(1), 0},
      {"a length past the bound", tooLong, 0},
      {"an unknown record", unknownType, 0},
      {"padding that is not zero", padding, 0},
      {"an end with values", endWithValues, 0},
      {"an end that counts more than came", record(0) + wrongCount, 1},
      {"a summary past the names listed", listed(2) + record(0) + record(1) + record(2), 2},
      {"a summary where none were listed", listed(0) + record(0), 0},
      {"a listing again", listed(1) + listed(9), 0},
      {"a listing after a summary", record(0) + listed(9), 1},
      {"a listing with values", listedWithValues, 0},
  };
  for (const Case& c : cases) {
    HandoverReader reader;
    reader.feed(c.bytes);
    // A well-formed record after the bad one: the reader must not pick up again from it.
    reader.feed(record(5));
    MessageSummary summary;
    for (std::size_t n = 0; n < c.summariesFirst; ++n) {
      ASSERT_EQ(reader.next(summary), Result::summary) << c.name;
    }
    EXPECT_EQ(reader.next(summary), Result::broken) << c.name;
    // Asked again, the reader must stay broken.
    EXPECT_EQ(reader.next(summary), Result::broken) << c.name;
  }
}

TEST(Handover, APartRecordWaitsForTheRest) {
  std::string bytes;
  appendSummaryRecord(bytes, 0, summaryOf(0));
  HandoverReader reader;
  MessageSummary summary;
  reader.feed(std::string_view(bytes).substr(0, 3));
  EXPECT_EQ(reader.next(summary), Result::needMore);
  // Everything but the last byte: 3 bytes came before, and size - 4 more leave one missing.
  reader.feed(std::string_view(bytes).substr(3, bytes.size() - 4));
  EXPECT_EQ(reader.next(summary), Result::needMore);
  reader.feed(std::string_view(bytes).substr(bytes.size() - 1));
  EXPECT_EQ(reader.next(summary), Result::summary);
  EXPECT_EQ(summary, summaryOf(0));
}

}  // namespace
