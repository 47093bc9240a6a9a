// The file-system calls of a process that reads the folder for another one,
// where that other process sees them: in memory the two share. The reading
// process writes; the one that shows the report reads, and decides from what
// it reads when a call has gone unanswered for too long.
//
// One entry holds the call of the thread that hands the summaries over (the
// listing, a message it reads itself); one entry per slot of the read-ahead
// window holds the call of the reader that has that slot's message. What the
// reading process wrote is checked as it is read: it is trusted no more than
// the mail it reads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "deadline/call_record.h"

// The longest message name a call shows; a longer one is cut.
constexpr std::size_t BOARD_NAME = 255;
// Slots of the read-ahead window that the board mirrors: no more may run.
constexpr std::size_t BOARD_SLOTS = 128;

// A call as the board showed it at one moment.
struct BoardCall {
  FolderCall what = FolderCall::listing;
  std::string name;
  // When it began; never none, never after the moment it was read.
  CallStamp began;
};

class CallBoard {
 public:
  // For the thread that hands over: the call it begins or ends.
  void beginCall(FolderCall what, const std::string* name);
  void endCall();
  // For a reader, before it opens message `n` (folder order from 0): the
  // stamp it keeps that message's calls in (their start, none between them).
  std::atomic<CallStamp>& beginMessage(std::size_t n, const std::string& name);

  // For the process showing the report: the handing thread's call in
  // progress, and the call in progress on message `n`, if any, as they stand
  // at `now`. An entry caught in a change that does not end, a kind of call
  // the program does not have, or a stamp later than `now` is no call.
  std::optional<BoardCall> handingCall(CallStamp now) const;
  std::optional<BoardCall> messageCall(std::size_t n, CallStamp now) const;

 private:
  // The tests play a helper that writes whatever it likes into the board.
  friend struct HostileBoard;

  struct Entry {
    // Odd while the writer changes what follows it.
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<std::uint8_t> what{0};
    std::atomic<std::uint16_t> length{0};
    std::atomic<std::uint64_t> message{0};  // n + 1 of the slot's message
    std::atomic<CallStamp> began{CallStamp()};
    std::atomic<char> name[BOARD_NAME] = {};
  };
  struct Copy {
    std::uint8_t what = 0;
    std::uint64_t message = 0;
    CallStamp began;
    std::string name;
  };

  static void write(Entry& entry, std::uint8_t what, std::uint64_t message, CallStamp began,
                    const std::string* name);
  static std::optional<Copy> read(const Entry& entry);

  Entry handing_;
  Entry slots_[BOARD_SLOTS];
};

static_assert(std::atomic<CallStamp>::is_always_lock_free &&
                  std::atomic<std::uint64_t>::is_always_lock_free &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the board is shared between processes: its atomics may hold no lock");
