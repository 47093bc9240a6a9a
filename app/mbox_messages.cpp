/*
 * Walks an mbox front to back and keeps at most one new message ahead, in pending_. hasNext()
 * fills it, next() hands it over and countRest() counts it before reading on, so mixing the three
 * neither loses a message nor counts one twice.
 */
#include "app/mbox_messages.h"

#include <functional>
#include <optional>
#include <utility>

#include "headers/internet_headers.h"

MboxMessages::MboxMessages(std::shared_ptr<MboxFile> file, bool summaries, std::size_t block)
    : file_(std::move(file)), reader_(*file_, block), summaries_(summaries) {}

void MboxMessages::scanWith(std::size_t threads, const ThreadStarter& start, std::uint64_t range) {
  boundaries_ = std::make_unique<MboxBoundaries>(file_, threads, start, range);
  reader_.takeBoundariesFrom(*boundaries_);
}

bool MboxMessages::findNext() {
  if (hasPending_) return true;
  if (ended_) return false;
  // One header reader per message, in place: a mailbox of many messages
  // costs no allocation for each.
  std::optional<InternetHeaderReader> reader;
  bool wanted = false;
  std::function<void(std::string_view)> take;
  if (summaries_) {
    take = [&](std::string_view bytes) {
      // Once feed() returns false, the rest of this message's bytes are passed over.
      if (wanted) wanted = reader->feed(bytes);
    };
  }
  bool isNew = false;
  while (true) {
    if (summaries_) {
      reader.emplace(pending_, rawCharset_);
      wanted = true;
    }
    if (!reader_.next(take, isNew)) break;
    // An old message's header went into pending_ too, but hasPending_ stays false, so it is not
    // handed out.
    if (!isNew) continue;
    if (reader) reader->finish();
    hasPending_ = true;
    return true;
  }
  ended_ = true;
  return false;
}

bool MboxMessages::hasNext() {
  return findNext();
}

bool MboxMessages::next(MessageSummary& summary) {
  if (!findNext()) return false;
  // The caller's previous summary lands in pending_; clearing hasPending_ keeps it from being
  // handed out.
  std::swap(summary, pending_);
  hasPending_ = false;
  return true;
}

std::uint64_t MboxMessages::countRest() {
  std::uint64_t count = hasPending_ ? 1 : 0;
  hasPending_ = false;
  bool isNew = false;
  while (!ended_ && reader_.next(nullptr, isNew)) count += isNew ? 1 : 0;
  ended_ = true;
  return count;
}
