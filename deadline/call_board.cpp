/*
 * Shows the file-system calls in progress to another process through shared memory, using a
 * sequence count per entry in place of a lock. `write` makes the count odd, changes the fields and
 * makes it even again; `read` keeps its copy only if the count was even and unchanged around it.
 * An entry needs a single writer at a time, since the count is not raised atomically. A slot's
 * stamp also changes outside this scheme, through the reference `beginMessage` returns, so
 * `messageCall` loads it again.
 */
#include "deadline/call_board.h"

#include <algorithm>

namespace {

// A writer that never finishes its change shows nothing after this many looks.
constexpr int LOOKS = 64;

// Closing the folder is the last kind, so a kind added after it has to move this bound; a byte of
// 6 gives none.
std::optional<FolderCall> knownCall(std::uint8_t what) {
  if (what > static_cast<std::uint8_t>(FolderCall::closingFolder)) return std::nullopt;
  return static_cast<FolderCall>(what);
}

}  // namespace

void CallBoard::write(Entry& entry, std::uint8_t what, std::uint64_t message, CallStamp began,
                      const std::string* name) {
  std::uint32_t sequence = entry.sequence.load(std::memory_order_relaxed);
  entry.sequence.store(sequence + 1, std::memory_order_relaxed);
  // The fence keeps the odd count ahead of the field stores: a reader that picks up a new field
  // then finds the count changed at its second look.
  std::atomic_thread_fence(std::memory_order_release);
  entry.what.store(what, std::memory_order_relaxed);
  entry.message.store(message, std::memory_order_relaxed);
  entry.began.store(began, std::memory_order_relaxed);
  std::size_t length = name == nullptr ? 0 : std::min(name->size(), BOARD_NAME);
  for (std::size_t i = 0; i < length; ++i) {
    entry.name[i].store((*name)[i], std::memory_order_relaxed);
  }
  entry.length.store(static_cast<std::uint16_t>(length), std::memory_order_relaxed);
  entry.sequence.store(sequence + 2, std::memory_order_release);
}

std::optional<CallBoard::Copy> CallBoard::read(const Entry& entry) {
  for (int look = 0; look < LOOKS; ++look) {
    std::uint32_t before = entry.sequence.load(std::memory_order_acquire);
    if (before % 2 != 0) continue;
    Copy copy;
    copy.what = entry.what.load(std::memory_order_relaxed);
    copy.message = entry.message.load(std::memory_order_relaxed);
    copy.began = entry.began.load(std::memory_order_relaxed);
    // The other process may have stored any 16-bit length, so 65535 is held to 255 to stay within
    // `name`.
    std::size_t length =
        std::min<std::size_t>(entry.length.load(std::memory_order_relaxed), BOARD_NAME);
    copy.name.resize(length);
    for (std::size_t i = 0; i < length; ++i) {
      copy.name[i] = entry.name[i].load(std::memory_order_relaxed);
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    if (entry.sequence.load(std::memory_order_relaxed) == before) return copy;
  }
  return std::nullopt;
}

void CallBoard::beginCall(FolderCall what, const std::string* name) {
  write(handing_, static_cast<std::uint8_t>(what), 0, CallStamp::now(), name);
}

// The empty stamp is what ends the call; kind 0 by itself would read as a listing.
void CallBoard::endCall() {
  write(handing_, 0, 0, CallStamp(), nullptr);
}

std::atomic<CallStamp>& CallBoard::beginMessage(std::size_t n, const std::string& name) {
  Entry& slot = slots_[n % BOARD_SLOTS];
  // Counting from 1 keeps message 0 apart from an unused slot: message 130 goes to slot 2 as 131.
  write(slot, static_cast<std::uint8_t>(FolderCall::reading), n + 1, CallStamp(), &name);
  return slot.began;
}

std::optional<BoardCall> CallBoard::handingCall(CallStamp now) const {
  std::optional<Copy> copy = read(handing_);
  if (!copy || !copy->began.runsAt(now)) return std::nullopt;
  std::optional<FolderCall> what = knownCall(copy->what);
  if (!what) return std::nullopt;
  return BoardCall{*what, std::move(copy->name), copy->began};
}

std::optional<BoardCall> CallBoard::messageCall(std::size_t n, CallStamp now) const {
  const Entry& slot = slots_[n % BOARD_SLOTS];
  std::optional<Copy> copy = read(slot);
  if (!copy || copy->message != n + 1) return std::nullopt;
  // The slot's stamp moves on with each call on the message, outside the
  // sequence: the message and name stay while it does.
  CallStamp began = slot.began.load(std::memory_order_acquire);
  // The slot may have gone to message n + BOARD_SLOTS since it was read: its
  // stamp is then that message's, not this one's.
  if (!began.runsAt(now) || slot.message.load(std::memory_order_relaxed) != n + 1) {
    return std::nullopt;
  }
  return BoardCall{FolderCall::reading, std::move(copy->name), began};
}
