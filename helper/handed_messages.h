// The summaries a helper process hands over, as the check run takes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "deadline/call_board.h"
#include "helper/handover.h"
#include "readahead/message_source.h"
#include "threads/helper_process.h"

class HandedMessages : public MessageSource {
 public:
  // Reads the records from `input`; `board` shows the helper's calls. Owns
  // the helper (null in tests: `input` is then closed by the caller) and the
  // memory the board lives in.
  HandedMessages(int input, const CallBoard& board, SteadyClock::duration deadline);
  HandedMessages(std::unique_ptr<HelperProcess> helper, std::unique_ptr<SharedMemory> memory,
                 const CallBoard& board, SteadyClock::duration deadline);
  HandedMessages(const HandedMessages&) = delete;
  HandedMessages& operator=(const HandedMessages&) = delete;
  // Ends the helper without waiting for it.
  ~HandedMessages() override;

  bool hasNext() override;
  bool next(MessageSummary& summary) override;
  // A count's helper hands over only the number.
  std::uint64_t countRest() override;
  ReadingEnd end() const override { return end_; }
  const std::optional<StuckCall>& stuck() const override { return stuck_; }

 private:
  // Until the next record has come, the helper has ended, or this process's
  // clock says the wait is over; true for a summary.
  bool await();
  // Whether the wait for the next message, which began at `waitBegan`, is
  // over at `now`: a call shown has run for the deadline, nothing has been
  // shown or sent since `lastSign` for the deadline, or the message has taken
  // WHOLE_MESSAGE deadlines. Otherwise, in `due`, when it could be, and
  // `lastSign` moves on to now where a call is shown.
  std::optional<StuckCall> overdue(SteadyClock::time_point now, SteadyClock::time_point waitBegan,
                                   SteadyClock::time_point& lastSign, SteadyClock::time_point& due);
  bool receive();

  int input_;
  std::unique_ptr<HelperProcess> helper_;
  std::unique_ptr<SharedMemory> memory_;
  const CallBoard& board_;
  SteadyClock::duration deadline_;
  HandoverReader reader_;
  MessageSummary pending_;
  bool hasPending_ = false;
  bool ended_ = false;
  bool closed_ = false;  // the pipe's end was met
  ReadingEnd end_ = ReadingEnd::complete;
  std::optional<StuckCall> stuck_;
  // The last call the board showed while the report waited for a message.
  std::optional<BoardCall> lastShown_;
};
