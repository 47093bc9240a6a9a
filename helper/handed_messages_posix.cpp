#include "helper/handed_messages.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/descriptor_wait.h"

namespace {

// The most the wait on the pipe sleeps before it looks at the board again.
constexpr auto LONGEST_SLEEP = std::chrono::seconds(1);

SteadyClock::time_point pointOf(std::int64_t nanoseconds) {
  return SteadyClock::time_point(
      std::chrono::duration_cast<SteadyClock::duration>(std::chrono::nanoseconds(nanoseconds)));
}

}  // namespace

HandedMessages::HandedMessages(int input, const CallBoard& board, SteadyClock::duration deadline)
    : input_(input), board_(board), deadline_(deadline) {}

HandedMessages::HandedMessages(std::unique_ptr<HelperProcess> helper,
                               std::unique_ptr<SharedMemory> memory, const CallBoard& board,
                               SteadyClock::duration deadline)
    : input_(helper->input()),
      helper_(std::move(helper)),
      memory_(std::move(memory)),
      board_(board),
      deadline_(deadline) {}

HandedMessages::~HandedMessages() {
  helper_.reset();  // before the board's memory goes
}

bool HandedMessages::hasNext() {
  return hasPending_ || await();
}

bool HandedMessages::next(MessageSummary& summary) {
  if (!hasPending_ && !await()) return false;
  std::swap(summary, pending_);
  hasPending_ = false;
  return true;
}

std::uint64_t HandedMessages::countRest() {
  std::uint64_t count = MessageSource::countRest();
  return count + reader_.counted();
}

SteadyClock::time_point HandedMessages::beganAt(std::size_t which, std::int64_t stamp,
                                                SteadyClock::time_point now) {
  // Both processes read the same steady clock, so a call cannot have begun
  // after now: such a stamp counts from when it was first seen.
  if (stamp <= now.time_since_epoch() / std::chrono::nanoseconds(1)) return pointOf(stamp);
  FutureStamp& seen = futureStamps_[which];
  if (seen.stamp != stamp) seen = {stamp, now};
  return seen.seenAt;
}

std::optional<StuckCall> HandedMessages::overdue(SteadyClock::time_point now,
                                                 SteadyClock::time_point& due) {
  // The call of the thread that hands over holds up every message; a
  // reader's call only the one the report waits for.
  std::optional<BoardCall> calls[] = {board_.handingCall(),
                                      board_.messageCall(reader_.handedOver())};
  due = now + deadline_;
  for (std::size_t which = 0; which < std::size(calls); ++which) {
    const std::optional<BoardCall>& call = calls[which];
    if (!call) continue;
    SteadyClock::time_point callDue = beganAt(which, call->began, now) + deadline_;
    if (now >= callDue) return StuckCall{call->what, call->name};
    due = std::min(due, callDue);
  }
  return std::nullopt;
}

bool HandedMessages::receive() {
  char block[65536];
  while (true) {
    ssize_t n = read(input_, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // the helper has ended, or closed its end
    reader_.feed(std::string_view(block, static_cast<std::size_t>(n)));
    return true;
  }
}

bool HandedMessages::await() {
  while (!ended_) {
    switch (reader_.next(pending_)) {
      case HandoverReader::Result::summary:
        hasPending_ = true;
        return true;
      case HandoverReader::Result::end:
      case HandoverReader::Result::counted:
        ended_ = true;
        return false;
      case HandoverReader::Result::broken:
        ended_ = true;
        end_ = ReadingEnd::readerLost;
        return false;
      case HandoverReader::Result::needMore:
        if (closed_) {
          // The helper ended without saying it had finished.
          ended_ = true;
          end_ = ReadingEnd::readerLost;
          return false;
        }
        break;
    }
    // Summaries that came before a call stuck are shown first, however long
    // the report took to ask for them: an overdue call only ends the
    // messages once the pipe has nothing more.
    SteadyClock::time_point now = SteadyClock::now();
    SteadyClock::time_point due;
    std::optional<StuckCall> stuck = overdue(now, due);
    auto wait = std::min<SteadyClock::duration>(due - now, LONGEST_SLEEP);
    auto ms =
        stuck ? 0
              : std::max<long long>(std::chrono::ceil<std::chrono::milliseconds>(wait).count(), 1);
    if (!waitForDescriptor(input_, false, static_cast<int>(ms))) {
      if (stuck) {
        stuck_ = std::move(stuck);
        end_ = ReadingEnd::noAnswer;
        ended_ = true;
        return false;
      }
      continue;
    }
    // Whatever whole records came before an end are still shown.
    if (!receive()) closed_ = true;
  }
  return false;
}
