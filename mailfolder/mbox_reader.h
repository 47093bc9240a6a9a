// The messages of an mbox, found by reading it front to back in large
// blocks. The format as read:
//   - the file holds mail only if its first five bytes are "From ";
//   - a message starts at a line beginning "From " that is the file's first
//     line or follows an empty line (a line feed alone, or a carriage return
//     and a line feed), in a body too: such a line cannot be told from a
//     boundary, and writers that know it quote it as ">From ";
//   - the "From " line is no field; the header runs from the next line to
//     the first empty line, the body from there to the next boundary;
//   - a Content-Length of the header is believed where the body it counts
//     ends the file, or is followed by "From ", or by one line end and then
//     "From " (it may end mid-line): the body is then passed over unread,
//     boundaries inside it included; otherwise it is ignored;
//   - a message is new mail unless its Status holds R or its X-Status D.
// Only each message's header is looked at, however long; a body is scanned
// for the next boundary in place and never copied, so memory stays the one
// block whatever the sizes. Offsets are 64-bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "mailfolder/mbox_boundaries.h"
#include "mailfolder/mbox_fields.h"
#include "mailfolder/mbox_file.h"

// The block read at a time: large, since all of a body is read.
constexpr std::size_t MBOX_BLOCK = std::size_t{256} * 1024;

class MboxReader {
 public:
  // Reads `file` in blocks of `block` bytes (at least 64; tests use small
  // ones).
  explicit MboxReader(MboxFile& file, std::size_t block = MBOX_BLOCK);

  // From now on the places where a message may start come from `places`
  // (which outlives the reader) instead of this reader's own scan of each
  // body: the same places, found by other threads.
  void takeBoundariesFrom(MboxBoundaries& places) { boundaries_ = &places; }

  // Whether the file holds mail at all: its first bytes are "From ".
  bool holdsMail();
  // Finds the next message, passing the last one's body first; false when
  // none is left. Its header's lines go
  // to `header` as they are read, in pieces, without the "From " line and
  // the empty line that ends it; `header` may be empty. `isNew` says whether
  // the message is new mail.
  bool next(const std::function<void(std::string_view)>& header, bool& isNew);

 private:
  // Makes [at, at + wanted) readable in the block, or as much of it as the
  // file holds; returns how many bytes from `at` are readable.
  std::size_t fill(std::uint64_t at, std::size_t wanted);
  const char* byteAt(std::uint64_t at) const { return block_.get() + (at - blockStart_); }
  // Passes the line at `at`, giving its bytes (its line feed among them) to
  // `take` if set; returns where the next line starts, or the end.
  std::uint64_t passLine(std::uint64_t at, const std::function<void(std::string_view)>* take);
  // The first bytes at `at` are a boundary's "From ".
  bool fromLineAt(std::uint64_t at);
  // The line at `at` is empty: 0 if not, else its length.
  std::size_t emptyLineAt(std::uint64_t at);
  // Where the body at `body` ends by its believed `length`; 0 where the
  // length is not to be believed.
  std::uint64_t believedEnd(std::uint64_t body, std::uint64_t length);
  // Where the next boundary after the body at `body` starts, or the end.
  std::uint64_t nextBoundary(std::uint64_t body);

  MboxFile& file_;
  std::size_t capacity_;
  std::unique_ptr<char[]> block_;
  std::uint64_t blockStart_ = 0;  // the block holds [blockStart_, blockStart_ + held_)
  std::size_t held_ = 0;
  std::uint64_t end_;       // the size at open; earlier where the file ended sooner
  std::uint64_t at_ = 0;    // the start of the next message's "From " line
  std::uint64_t body_ = 0;  // the start of the last message's body, not yet passed; 0: none
  std::optional<std::uint64_t> length_;  // its Content-Length
  std::uint64_t number_ = 0;             // messages found so far
  MboxBoundaries* boundaries_ = nullptr;
  bool checked_ = false;
  bool holdsMail_ = false;
};
