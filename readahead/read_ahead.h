// The folder's messages, one summary at a time in the folder's order, read
// ahead by a few threads of their own while the report is written.
//
// The listing stays on the calling thread: it hands each name to a window of
// slots, at most `window` ahead of the message last handed out. Readers take
// the slots in order, open and read their messages and leave the summaries in
// place; `next` hands them out strictly in order, reading a message itself when
// no reader has got to it. So without readers, or for a small folder that never
// starts one, the result is the same, only later. The readers share nothing
// with the rest of the program but the window and the folder, write nothing,
// and are never waited for except for the very message the caller needs next.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "deadline/call_board.h"
#include "deadline/call_record.h"
#include "headers/message_headers.h"
#include "mailfolder/mail_folder.h"
#include "readahead/message_source.h"
#include "readahead/usable_cpus.h"
#include "threads/reader_thread.h"

// The defaults come from timing folders of 1,000 to 100,000 messages: with a
// warm cache two readers keep up with the report and more only contend; on a
// cold cache or a folder 1 ms away each reader waits on its own round trip,
// and 32 of them cut the time about twice as far as 16 did.
//
// How many run is a matter of evidence. A warm folder gets `firstReaders`,
// growing to four when the report catches up with them, and never more than
// the CPUs besides the report's own: on one CPU it gets none, for there a
// reader only takes turns with the report. Slow reads (a cold cache, a
// network folder) are waits rather than work, so once several reads, or the
// first listing, have been slow, readers start also on one CPU and grow up to
// `readers`.
struct ReadAheadPlan {
  // Reader threads at most; 0 reads every message when it is needed.
  std::size_t readers = 32;
  // Readers started at first on a folder not known to be slow.
  std::size_t firstReaders = 2;
  // How many messages may be listed and read ahead of the one last handed out.
  std::size_t window = 128;
  // A folder that lists no more than this many messages starts no reader.
  std::size_t startAbove = 10;
  // A message whose open and reading take at least this long was read slowly.
  std::chrono::nanoseconds slowRead = std::chrono::microseconds(20);
  // The CPUs the process may use; asked once, when the first reader is due.
  std::function<std::size_t()> cpus = usableCpus;
  ThreadStarter startThread = startBackgroundThread;
  // How long a reader's call on the folder may take while the caller waits
  // for its message; none: as long as it takes.
  std::optional<SteadyClock::duration> deadline;
  // Whether the caller, while it waits for a reader, reads later messages
  // itself. Only where no read can hang: a read that hangs on the caller's
  // thread would hold back the entries before it, which readers have ready.
  bool helpWhileWaiting = false;
  // Where the readers show their calls to another process; none: only here.
  // With one the window holds at most BOARD_SLOTS messages.
  CallBoard* board = nullptr;
  // The charset of raw header bytes that are not UTF-8 (`--charset`).
  Encoding rawCharset = Encoding::windows1252;
};

class ReadAhead : public MessageSource {
 public:
  // Starts nothing yet: readers start on the first call to `next` that finds
  // enough messages. `folder` may be null (no folder: no messages).
  ReadAhead(std::shared_ptr<MailFolder> folder, ReadAheadPlan plan);
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  // Lets the readers go and returns at once, even if one is stuck in a read:
  // it waits only for readers just started to begin.
  ~ReadAhead() override;

  // Whether another message follows; lists ahead as far as the window goes.
  bool hasNext() override;
  // The next message's summary (empty values for a file that cannot be
  // opened); false when none is left. Waits for that message only, and gives
  // up on it when a reader's call has not returned within the deadline.
  bool next(MessageSummary& summary) override;
  ReadingEnd end() const override { return stuck_ ? ReadingEnd::noAnswer : ReadingEnd::complete; }
  // The reader's call given up on, once `next` has.
  const std::optional<StuckCall>& stuck() const override { return stuck_; }

  // Starts now every reader the plan allows for the folder (none for one that
  // lists no more than `startAbove` messages), and none after: for a process
  // that may start no thread once it has confined itself. After `hasNext`.
  void startPlannedReaders();

  std::size_t readersStarted() const { return started_; }

 private:
  struct Window;

  void list();
  void startFirstReaders();
  void startReaders(std::size_t count);
  bool slowReadsSeen() const;
  // Called when the report needs a message that no reader has finished.
  void caughtUp();
  bool take(MessageSummary& summary);
  // Waits until a reader has read message n; false when it gave up.
  bool awaitRead(std::size_t n);

  std::shared_ptr<Window> window_;
  ReadAheadPlan plan_;
  std::size_t started_ = 0;
  std::size_t cpus_ = 0;      // 0 until the first reader is due
  bool slowListing_ = false;  // the first window took long to list
  std::optional<StuckCall> stuck_;
};
