/*
 * Checks what the board shows for entries written by hand and by its own writer. Two tables put
 * raw field values into a fresh board, as the handing thread's entry or as a slot, and compare the
 * call that comes back, or its absence, with the row. The last test goes through `beginCall`,
 * `endCall` and `beginMessage` in their normal order.
 */
#include "deadline/call_board.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <string>

#include "tests/hostile_board.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t LISTING = static_cast<std::uint8_t>(FolderCall::listing);
// The highest kind the board accepts: the table uses this value plus one as the first that must be
// refused, so it has to stay the last enumerator.
constexpr std::uint8_t CLOSING_FOLDER = static_cast<std::uint8_t>(FolderCall::closingFolder);
const CallStamp NOW(1'000'000'000'000);
const CallStamp EARLIER(NOW.stored() - 1);

struct HostileCase {
  const char* what;
  HostileBoard::Write write;
  bool shown;  // the reader sees a call
  std::size_t nameLength = 0;
};

// What a helper may have written into the handing thread's entry, and what
// the reading process makes of it.
const HostileCase HANDING_CASES[] = {
    {"a cleared board", {}, false},
    {"a call in order", {2, LISTING, 0, EARLIER, 4, "name"}, true, 4},
    {"the last known kind", {2, CLOSING_FOLDER, 0, EARLIER, 0, ""}, true},
    {"a change left unfinished", {3, LISTING, 0, EARLIER, 4, "name"}, false},
    {"a count left odd at its highest",
     {std::numeric_limits<std::uint32_t>::max(), LISTING, 0, EARLIER, 0, ""},
     false},
    {"a kind above the known ones", {2, CLOSING_FOLDER + 1, 0, EARLIER, 0, ""}, false},
    {"the highest kind", {2, 255, 0, EARLIER, 0, ""}, false},
    {"no stamp", {2, LISTING, 0, CallStamp(), 0, ""}, false},
    {"a stamp from the future", {2, LISTING, 0, CallStamp(NOW.stored() + 1), 0, ""}, false},
    {"the newest stamp",
     {2, LISTING, 0, CallStamp(std::numeric_limits<std::int64_t>::max()), 0, ""},
     false},
    {"the oldest stamp",
     {2, LISTING, 0, CallStamp(std::numeric_limits<std::int64_t>::min()), 0, ""},
     true},
    {"a length beyond the name's room", {2, LISTING, 0, EARLIER, 65535, "n"}, true, BOARD_NAME},
};

TEST(CallBoard, HostileHandingEntriesShowOnlyWhatMayBeThere) {
  for (const HostileCase& c : HANDING_CASES) {
    SCOPED_TRACE(c.what);
    CallBoard board;
    HostileBoard::handing(board, c.write);
    std::optional<BoardCall> call = board.handingCall(NOW);
    ASSERT_EQ(call.has_value(), c.shown);
    if (!call) continue;
    EXPECT_EQ(static_cast<std::uint8_t>(call->what), c.write.what);
    EXPECT_EQ(call->began, c.write.began);
    EXPECT_EQ(call->name.size(), c.nameLength);
  }
}

// A slot shows a call only for the message it names, with a stamp of now or
// before.
const HostileCase SLOT_CASES[] = {
    {"a cleared slot", {}, false},
    {"the message's call", {2, 0, 4, EARLIER, 4, "0004"}, true, 4},
    {"another message in the slot", {2, 0, 4 + BOARD_SLOTS, EARLIER, 4, "0004"}, false},
    {"a change left unfinished", {1, 0, 4, EARLIER, 4, "0004"}, false},
    {"between calls", {2, 0, 4, CallStamp(), 4, "0004"}, false},
    {"a stamp from the future", {2, 0, 4, CallStamp(NOW.stored() + 1), 4, "0004"}, false},
};

TEST(CallBoard, HostileSlotsShowOnlyTheirOwnMessagesCalls) {
  for (const HostileCase& c : SLOT_CASES) {
    SCOPED_TRACE(c.what);
    CallBoard board;
    // Message 3 is stored as 4 in slot 3. The row with 4 + 128 stands for message 131, which
    // shares the slot because 131 % 128 = 3, and must not pass for message 3.
    HostileBoard::slot(board, 3, c.write);
    std::optional<BoardCall> call = board.messageCall(3, NOW);
    ASSERT_EQ(call.has_value(), c.shown);
    if (!call) continue;
    // The rows store kind 0, yet the result is `reading`: `messageCall` sets the kind itself and
    // does not take it from the entry.
    EXPECT_EQ(call->what, FolderCall::reading);
    EXPECT_EQ(call->name.size(), c.nameLength);
  }
}

// The board as the helper's own code writes it: a call shows from its
// start to its end, a reader's stamp moves on with each of its calls.
TEST(CallBoard, CallsShowFromTheirStartToTheirEnd) {
  CallBoard board;
  const std::string name = "0001.CNM";
  board.beginCall(FolderCall::openingMessage, &name);
  // `beginCall` stamps with the real clock, so the fixed `NOW` could lie before the stamp and hide
  // the call. The precise clock is read afterwards and is never behind the coarse one.
  std::optional<BoardCall> call = board.handingCall(CallStamp::at(SteadyClock::now()));
  ASSERT_TRUE(call);
  EXPECT_EQ(call->what, FolderCall::openingMessage);
  EXPECT_EQ(call->name, name);
  board.endCall();
  EXPECT_FALSE(board.handingCall(CallStamp::at(SteadyClock::now())));

  std::atomic<CallStamp>& stamp = board.beginMessage(0, "0001.CNM");
  EXPECT_FALSE(board.messageCall(0, NOW)) << "named, no call yet";
  // Only the stamp is stored, with no change to the entry's sequence; the call shows because
  // `messageCall` loads the stamp again after its copy.
  stamp.store(EARLIER);
  ASSERT_TRUE(board.messageCall(0, NOW));
  EXPECT_EQ(board.messageCall(0, NOW)->began, EARLIER);
}

}  // namespace
