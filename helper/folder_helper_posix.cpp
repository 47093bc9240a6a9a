#include "helper/folder_helper.h"

#include <unistd.h>

#include <atomic>
#include <latch>
#include <memory>

#include "console/descriptor_output.h"
#include "helper/handover.h"
#include "helper/listed_folder.h"
#include "mailfolder/watched_folder.h"
#include "threads/held_folder.h"
#include "threads/reader_thread.h"

namespace {

// False once the other end has gone: nobody is left to read what follows.
bool handOver(int fd, const std::string& bytes) {
  int error = 0;
  return writeAll(fd, bytes, error);
}

// The folder's mark goes once its last call has returned, before the end is
// handed over: a run that starts while this process is still on its way out
// must not take it for one that is stuck.
void unmark(int mark) {
  if (mark >= 0) unmarkFolderRead(mark);
}

// Readers started before the helper confines itself: how many have taken
// their memory, and the moment they may go on.
struct ReaderStart {
  std::atomic<std::size_t> ready{0};
  std::latch confined{1};
};

// Hands over one empty summary per name listed, opening nothing.

[[noreturn]] void serveNames(MailFolder* folder, int output, int mark) {
  std::string bytes;
  std::uint32_t count = 0;
  std::string name;
  const MessageSummary empty;
  while (folder != nullptr && folder->nextMessage(name)) {
    appendSummaryRecord(bytes, count++, empty);
    // Written in blocks: nobody waits for one name.
    if (bytes.size() >= 16384) {
      if (!handOver(output, bytes)) _exit(1);
      bytes.clear();
    }
  }
  unmark(mark);
  appendEndRecord(bytes, count);
  _exit(handOver(output, bytes) ? 0 : 1);
}

}  // namespace

void serveFolder(const HelperReading& reading, int mark, CallBoard& board, int output) {
  CallRecord record;
  record.showOn(&board);
  CallRecord::Use use(record);

  std::unique_ptr<MailFolder> folder = openWatchedFolder(reading.openFolder, reading.mailPath);
  if (reading.listOnly) serveNames(folder.get(), output, mark);
  // Every name, and every link among them, is known before this process
  // confines itself to the folder.
  if (folder != nullptr) folder = std::make_unique<ListedFolder>(std::move(folder));
  FolderDescriptors folderDescriptors = folder ? folder->descriptors() : FolderDescriptors{};
  ReadAheadPlan plan = reading.readAhead;
  // The deadline is the other process's to keep; a read here never holds
  // back entries that readers have ready.
  plan.deadline.reset();
  plan.helpWhileWaiting = false;
  plan.board = &board;
  // Readers start before this process confines itself, since it may start
  // none after; each takes the memory it allocates from before the address
  // space is bounded, then waits until the process has confined itself and
  // confines itself where a thread must.
  auto readers = std::make_shared<ReaderStart>();
  plan.startThread = [start = plan.startThread, readers,
                      confineThread = reading.confineThread](std::function<void()> work) {
    return start([readers, confineThread, work = std::move(work)] {
      setAsideThreadMemory();
      readers->ready.fetch_add(1);
      readers->ready.notify_all();
      readers->confined.wait();
      if (confineThread) confineThread();
      work();
    });
  };
  ReadAhead messages(std::move(folder), std::move(plan));
  if (messages.hasNext()) {
    messages.startPlannedReaders();
    for (std::size_t ready = 0; (ready = readers->ready.load()) < messages.readersStarted();) {
      readers->ready.wait(ready);
    }
    if (reading.confine) {
      const int keep[] = {output, mark};
      reading.confine(folderDescriptors, keep);
    }
  }
  readers->confined.count_down();
  std::string bytes;
  std::uint32_t count = 0;
  MessageSummary summary;
  while (messages.next(summary)) {
    bytes.clear();
    appendSummaryRecord(bytes, count++, summary);
    if (!handOver(output, bytes)) _exit(1);
  }
  bytes.clear();
  unmark(mark);
  appendEndRecord(bytes, count);
  // The folder and the readers are left as they are: the process ends here.
  _exit(handOver(output, bytes) ? 0 : 1);
}
