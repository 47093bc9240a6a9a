#include "helper/handed_messages.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/descriptor_wait.h"

namespace {

// The most the wait on the pipe sleeps before it looks at the board again.
constexpr auto LONGEST_SLEEP = std::chrono::seconds(1);
// However its calls come and go, one message may take this many deadlines in
// all: a helper that shows a fresh call now and then holds no report longer.
constexpr int WHOLE_MESSAGE = 6;

SteadyClock::duration durationOf(std::chrono::nanoseconds left) {
  return std::chrono::duration_cast<SteadyClock::duration>(left);
}

StuckCall stuckOn(const std::optional<BoardCall>& call, int deadlines) {
  if (!call) return StuckCall{FolderCall::listing, {}, false, deadlines};
  return StuckCall{call->what, call->name, true, deadlines};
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

std::optional<StuckCall> HandedMessages::overdue(SteadyClock::time_point now,
                                                 SteadyClock::time_point waitBegan,
                                                 SteadyClock::time_point& lastSign,
                                                 SteadyClock::time_point& due) {
  // The call of the thread that hands over holds up every message; a
  // reader's call only the one the report waits for. What the board shows is
  // judged by this process's clock only.
  CallStamp stampNow = CallStamp::at(now);
  std::optional<BoardCall> calls[] = {board_.handingCall(stampNow),
                                      board_.messageCall(reader_.handedOver(), stampNow)};
  due = waitBegan + WHOLE_MESSAGE * deadline_;
  bool shown = false;
  for (const std::optional<BoardCall>& call : calls) {
    if (!call) continue;
    shown = true;
    lastShown_ = call;
    std::optional<std::chrono::nanoseconds> left = call->began.leftUntilDue(stampNow, deadline_);
    if (left && left->count() == 0) return stuckOn(call, 1);
    if (left) due = std::min(due, now + durationOf(*left));
  }
  if (shown) {
    lastSign = now;
  } else {
    // Nothing shown, nothing sent: a helper that does nothing is as silent
    // as a call that does not return.
    if (now - lastSign >= deadline_) return stuckOn(std::nullopt, 1);
    due = std::min(due, lastSign + deadline_);
  }
  if (now - waitBegan >= WHOLE_MESSAGE * deadline_) return stuckOn(lastShown_, WHOLE_MESSAGE);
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
  SteadyClock::time_point waitBegan = SteadyClock::now();
  SteadyClock::time_point lastSign = waitBegan;
  lastShown_.reset();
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
        end_ = ReadingEnd::helperLost;
        return false;
      case HandoverReader::Result::needMore:
        if (closed_) {
          // The helper ended without saying it had finished.
          ended_ = true;
          end_ = ReadingEnd::helperLost;
          return false;
        }
        break;
    }
    // Summaries that came before a call stuck are shown first, however long
    // the report took to ask for them: an overdue call only ends the
    // messages once the pipe has nothing more.
    SteadyClock::time_point now = SteadyClock::now();
    SteadyClock::time_point due;
    std::optional<StuckCall> stuck = overdue(now, waitBegan, lastSign, due);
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
    lastSign = SteadyClock::now();
  }
  return false;
}
