// What a thread is doing on the file system, kept so that another thread can
// see a call that does not return (a network folder whose server went
// silent) and end the check without it.
//
// A thread marks the start and end of each call on the folder or a message
// in its current record. Until a watcher reads the record that is two plain
// stores; once one does, also a coarse clock read, no lock and no wake-up.
// The watching thread reads the record when it wakes on its own timer. Once
// a call has run for the deadline, the watcher takes it over: from then on
// the thread that made it goes no further, even if the call returns after all.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "deadline/call_stamp.h"

class CallBoard;

// The kinds of call, as the line about a stuck one names them.
enum class FolderCall : std::uint8_t {
  openingFolder,
  listing,
  openingMessage,
  reading,
  closingMessage,
  closingFolder,
};

// A call that did not return within the deadline: what it was, and the
// message it was on (empty for the folder's own calls). `shown` is false
// where a helper process showed no call at all while it sent nothing for the
// deadline; `deadlines` is how many deadlines the wait lasted.
struct StuckCall {
  FolderCall what = FolderCall::listing;
  std::string name;
  bool shown = true;
  int deadlines = 1;
};

class CallRecord {
 public:
  // Marks the start of a call on the calling thread's current record, if it
  // has one; `name` must stay alive until `endCall`.
  static void beginCall(FolderCall what, const std::string* name = nullptr);
  // Marks its end. A thread whose call was taken over waits here until the
  // process ends: what it would do next is no longer its to do.
  static void endCall();
  // Whether the calling thread's calls are timed for a watcher.
  static bool timing();
  // Said by a folder right before a call that may reach beyond the folder's
  // own file system (the target of a symbolic link): a watch that trusts the
  // folder's file system starts watching now.
  static void beforeReachingElsewhere();
  // What `beforeReachingElsewhere` does on the thread this record is used on.
  void onReachingElsewhere(void (*act)(void*), void* context) {
    reachAct_ = act;
    reachContext_ = context;
  }

  // The record the calling thread's calls go to while it lives.
  class Use {
   public:
    explicit Use(CallRecord& record);
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    ~Use();

   private:
    CallRecord* previous_;
  };

  // On the thread the record is used on: from now on a watcher reads it, so
  // calls are timed; a call in progress counts from now.
  void startTiming();
  // Before the first call: every call is also shown on `board`, where
  // another process watches it.
  void showOn(CallBoard* board) { board_ = board; }

  // For the watcher: when the call in progress has run for `deadline`, takes
  // it over and returns it; otherwise nothing, and `checkAgain` is when it
  // could be due at the earliest.
  std::optional<StuckCall> takeOverIfDue(SteadyClock::duration deadline,
                                         SteadyClock::time_point& checkAgain);

 private:
  // A stamp the call clock never gives.
  static constexpr CallStamp TAKEN_OVER{-1};

  // The start of the call in progress, none between calls, or TAKEN_OVER.
  // What and name are read only by a watcher that took over.
  std::atomic<CallStamp> started_{CallStamp()};
  std::atomic<FolderCall> what_{FolderCall::listing};
  std::atomic<const std::string*> name_{nullptr};
  // Used only on the thread the record belongs to.
  bool timed_ = false;
  bool inCall_ = false;
  CallBoard* board_ = nullptr;
  void (*reachAct_)(void*) = nullptr;
  void* reachContext_ = nullptr;
};
