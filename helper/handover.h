// The summaries as the process that reads the folder hands them to the one
// that shows the report, through a pipe: records of a fixed header and
// length-prefixed values, in the folder's order, ended by an end record. The
// receiving side takes nothing on trust: every length is bounded, every
// number checked against the order, and the values are copied out (they are
// masked when written, as all mail text is).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "headers/message_headers.h"

// The longest value a record carries; the header readers' values are shorter.
constexpr std::size_t HANDED_VALUE = 4096;

// Appends the record of message `number` (from 0) to `out`.
void appendSummaryRecord(std::string& out, std::uint32_t number, const MessageSummary& summary);
// Appends the end record: `count` messages were handed over.
void appendEndRecord(std::string& out, std::uint32_t count);
// Appends the record of a count: the mail holds `count` new messages, and
// nothing else is handed over. Only as the first record.
void appendCountRecord(std::string& out, std::uint32_t count);
// Appends the record, first of all where it comes, that the folder was
// listed with `names` names: no more summaries may follow. Sent before the
// first message is read, it holds whatever the reading does after.
void appendListedRecord(std::string& out, std::uint32_t names);

// Takes records from the bytes as they arrive.
class HandoverReader {
 public:
  enum class Result {
    needMore,  // no whole record yet
    summary,   // the next message's summary
    end,       // the last record: every message was handed over
    counted,   // the only record: the number of messages, in counted()
    broken,    // not a record that may follow: the rest is not to be trusted
  };

  void feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next record, if a whole one has arrived; `summary` is set for a
  // summary. After `end` or `broken` it gives that answer again.
  Result next(MessageSummary& summary);
  std::uint32_t handedOver() const { return expected_; }
  std::uint32_t counted() const { return counted_; }
  // The bytes held: those not yet read, and those read since the buffer was
  // last compacted, which it is once more than COMPACTED_PAST were read and
  // they are most of it.
  std::size_t heldBytes() const { return buffer_.size(); }
  static constexpr std::size_t COMPACTED_PAST = 65536;

 private:
  Result settle(Result result);

  std::string buffer_;
  std::size_t at_ = 0;
  std::uint32_t expected_ = 0;  // the number the next summary must have
  std::uint32_t counted_ = 0;
  std::optional<std::uint32_t> listed_;  // the names listed, where that came first
  Result final_ = Result::needMore;
};
