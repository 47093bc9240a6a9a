#include <new>
#include <optional>

#include "descriptors/owned_descriptor.h"
#include "helper/folder_helper.h"
#include "helper/handed_messages.h"
#include "helper/read_in_helper.h"
#include "threads/held_folder.h"
#include "threads/helper_process.h"

namespace {

// Messages of a folder that an ended helper of an earlier run still waits on:
// none, and why.
class HeldFolder : public MessageSource {
 public:
  bool hasNext() override { return false; }
  bool next(MessageSummary&) override { return false; }
  ReadingEnd end() const override { return ReadingEnd::folderHeld; }
  const std::optional<StuckCall>& stuck() const override { return none_; }

 private:
  std::optional<StuckCall> none_;
};

}  // namespace

HelperMessages readInHelper(const HelperReading& reading) {
  FolderMark mark = markFolder(folderKeyOf(reading.mailPath));
  if (mark.held) return {std::make_unique<HeldFolder>(), -1};
  // The helper holds the mark from its start; this process lets go of it.
  OwnedDescriptor markHere(mark.descriptor);
  std::unique_ptr<SharedMemory> memory = SharedMemory::make(sizeof(CallBoard));
  if (memory == nullptr) return {};
  auto* board = new (memory->data()) CallBoard;
  // The helper's start counts as its first call: a slow start is not silence.
  board->beginCall(FolderCall::openingFolder, nullptr);
  std::unique_ptr<HelperProcess> helper = HelperProcess::start(
      [&](int output) { serveFolder(reading, markHere.get(), *board, output); }, markHere.get());
  if (helper == nullptr) return {};
  int input = helper->input();
  return {std::make_unique<HandedMessages>(std::move(helper), std::move(memory), *board,
                                           reading.deadline),
          input};
}
