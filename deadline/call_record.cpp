#include "deadline/call_record.h"

#include <thread>

#include "deadline/call_board.h"

namespace {

thread_local CallRecord* tCurrent = nullptr;

// A thread that lost its call for good: the watcher ends the process.
[[noreturn]] void waitForTheEnd() {
  while (true) std::this_thread::sleep_for(std::chrono::hours(24));
}

}  // namespace

void CallRecord::beginCall(FolderCall what, const std::string* name) {
  CallRecord* record = tCurrent;
  if (record == nullptr) return;
  record->what_.store(what, std::memory_order_relaxed);
  record->name_.store(name, std::memory_order_relaxed);
  record->inCall_ = true;
  if (record->board_ != nullptr) record->board_->beginCall(what, name);
  if (record->timed_) record->started_.store(CallStamp::now(), std::memory_order_release);
}

void CallRecord::endCall() {
  CallRecord* record = tCurrent;
  if (record == nullptr) return;
  record->inCall_ = false;
  if (record->board_ != nullptr) record->board_->endCall();
  if (!record->timed_) return;
  if (record->started_.exchange(CallStamp(), std::memory_order_acq_rel) == TAKEN_OVER)
    waitForTheEnd();
}

bool CallRecord::timing() {
  CallRecord* record = tCurrent;
  return record != nullptr && (record->timed_ || record->board_ != nullptr);
}

void CallRecord::startTiming() {
  if (timed_) return;
  timed_ = true;
  if (inCall_) started_.store(CallStamp::now(), std::memory_order_release);
}

void CallRecord::beforeReachingElsewhere() {
  CallRecord* record = tCurrent;
  if (record != nullptr && record->reachAct_ != nullptr) record->reachAct_(record->reachContext_);
}

CallRecord::Use::Use(CallRecord& record) : previous_(tCurrent) {
  tCurrent = &record;
}

CallRecord::Use::~Use() {
  tCurrent = previous_;
}

std::optional<StuckCall> CallRecord::takeOverIfDue(SteadyClock::duration deadline,
                                                   SteadyClock::time_point& checkAgain) {
  // The precise clock: a call's start is read coarsely, a tick early at most,
  // so a call is never found due later than it is.
  SteadyClock::time_point now = SteadyClock::now();
  CallStamp started = started_.load(std::memory_order_acquire);
  // A call that starts after this look is due a whole deadline later.
  checkAgain = now + deadline;
  if (started == TAKEN_OVER) return std::nullopt;
  std::optional<std::chrono::nanoseconds> left = started.leftUntilDue(CallStamp::at(now), deadline);
  if (!left) return std::nullopt;
  if (left->count() > 0) {
    checkAgain = now + std::chrono::duration_cast<SteadyClock::duration>(*left);
    return std::nullopt;
  }
  // Lost when the call has just returned: the next one is checked later.
  if (!started_.compare_exchange_strong(started, TAKEN_OVER, std::memory_order_acq_rel)) {
    return std::nullopt;
  }
  StuckCall stuck;
  stuck.what = what_.load(std::memory_order_relaxed);
  if (const std::string* name = name_.load(std::memory_order_relaxed)) stuck.name = *name;
  return stuck;
}
