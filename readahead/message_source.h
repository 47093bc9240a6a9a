// Where the check run takes the folder's messages from, one summary at a
// time in the folder's order: read in this process, or handed over by a
// process that reads the folder for it. Either way the check learns the same
// way why the messages ended before the folder did.
#pragma once

#include <cstdint>
#include <optional>

#include "deadline/call_record.h"
#include "headers/message_headers.h"

// Why no more messages come.
enum class ReadingEnd {
  complete,    // the folder has no more
  noAnswer,    // a call on the folder did not return within the deadline
  helperLost,  // the helper process reading the folder ended before it had finished
  folderHeld,  // a reading of an earlier run still waits on this folder
};

class MessageSource {
 public:
  virtual ~MessageSource() = default;
  // Whether another message follows.
  virtual bool hasNext() = 0;
  // The next message's summary; false when none is left or the reading ended.
  virtual bool next(MessageSummary& summary) = 0;
  virtual ReadingEnd end() const = 0;
  // The call given up on, when the end is `noAnswer`.
  virtual const std::optional<StuckCall>& stuck() const = 0;
  // How many messages are left, taken without their summaries where the
  // source can do so; as many as `next` would give, and the same end.
  virtual std::uint64_t countRest() {
    MessageSummary summary;
    std::uint64_t count = 0;
    while (next(summary)) ++count;
    return count;
  }
};
