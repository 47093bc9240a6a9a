// How a helper reads a folder, on every platform's build: only a POSIX one
// starts helpers.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <latch>
#include <memory>

#include "helper/folder_helper.h"
#include "helper/listed_folder.h"
#include "threads/reader_thread.h"

namespace {

// Readers started before the helper confines itself: how many have taken
// their memory, and the moment they may go on.
struct ReaderStart {
  std::atomic<std::size_t> ready{0};
  std::latch confined{1};
};

}  // namespace

std::unique_ptr<MessageSource> readFolderInHelper(
    std::unique_ptr<MailFolder> folder, ReadAheadPlan plan, const HelperSide& side,
    const std::function<void(const FolderDescriptors&, std::span<const int>)>& confine,
    const std::function<void()>& confineThread) {
  // Every name, and every link among them, is known before this process
  // confines itself to the folder. Their number is handed over before any
  // message is read: code that a message runs here may hand over no more.
  if (folder != nullptr) {
    auto listed = std::make_unique<ListedFolder>(std::move(folder));
    if (side.listed) {
      side.listed(static_cast<std::uint32_t>(std::min<std::size_t>(listed->names(), UINT32_MAX)));
    }
    folder = std::move(listed);
  }
  FolderDescriptors folderDescriptors = folder ? folder->descriptors() : FolderDescriptors{};
  // The deadline is the other process's to keep; a read here never holds
  // back entries that readers have ready.
  plan.deadline.reset();
  plan.helpWhileWaiting = false;
  plan.board = side.board;
  // Readers start before this process confines itself, since it may start
  // none after; each takes the memory it allocates from before the address
  // space is bounded, then waits until the process has confined itself and
  // confines itself where a thread must.
  auto readers = std::make_shared<ReaderStart>();
  plan.startThread = [start = plan.startThread, readers,
                      confineThread](std::function<void()> work) {
    return start([readers, confineThread, work = std::move(work)] {
      setAsideThreadMemory();
      readers->ready.fetch_add(1);
      readers->ready.notify_all();
      readers->confined.wait();
      if (confineThread) confineThread();
      work();
    });
  };
  auto messages = std::make_unique<ReadAhead>(std::move(folder), std::move(plan));
  if (messages->hasNext()) {
    messages->startPlannedReaders();
    for (std::size_t ready = 0; (ready = readers->ready.load()) < messages->readersStarted();) {
      readers->ready.wait(ready);
    }
    if (confine) confine(folderDescriptors, side.keep);
  }
  readers->confined.count_down();
  return messages;
}
