#include "mailfolder/mbox_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

constexpr std::string_view FROM_LINE = "From ";
// Enough to tell "\r\nFrom " after a counted body.
constexpr std::size_t LOOK_AHEAD = 8;

}  // namespace

MboxReader::MboxReader(MboxFile& file, std::size_t block)
    : file_(file),
      capacity_(std::max<std::size_t>(block, 64)),
      block_(std::make_unique<char[]>(capacity_)),
      end_(file.size()) {}

std::size_t MboxReader::fill(std::uint64_t at, std::size_t wanted) {
  std::uint64_t heldEnd = blockStart_ + held_;
  if (at >= blockStart_ && at <= heldEnd) {
    auto kept = static_cast<std::size_t>(heldEnd - at);
    if (kept >= wanted || heldEnd >= end_) return kept;
    std::memmove(block_.get(), byteAt(at), kept);
    held_ = kept;
  } else {
    held_ = 0;
  }
  blockStart_ = at;
  wanted = std::min(wanted, capacity_);
  while (held_ < wanted && blockStart_ + held_ < end_) {
    std::uint64_t from = blockStart_ + held_;
    auto room = static_cast<std::size_t>(std::min<std::uint64_t>(capacity_ - held_, end_ - from));
    long got = file_.readAt(from, block_.get() + held_, room);
    if (got <= 0) {
      end_ = from;  // the file ended sooner than it was (shrunk), or cannot be read on
      break;
    }
    held_ += static_cast<std::size_t>(got);
  }
  return held_;
}

std::uint64_t MboxReader::passLine(std::uint64_t at,
                                   const std::function<void(std::string_view)>* take) {
  while (true) {
    std::size_t readable = fill(at, 1);
    if (readable == 0) return end_;
    const char* from = byteAt(at);
    const void* lineFeed = std::memchr(from, '\n', readable);
    std::size_t n = lineFeed != nullptr
                        ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - from) + 1
                        : readable;
    if (take != nullptr && *take) (*take)(std::string_view(from, n));
    at += n;
    if (lineFeed != nullptr) return at;
  }
}

bool MboxReader::fromLineAt(std::uint64_t at) {
  return fill(at, FROM_LINE.size()) >= FROM_LINE.size() &&
         std::memcmp(byteAt(at), FROM_LINE.data(), FROM_LINE.size()) == 0;
}

std::size_t MboxReader::emptyLineAt(std::uint64_t at) {
  std::size_t readable = fill(at, 2);
  if (readable >= 1 && *byteAt(at) == '\n') return 1;
  if (readable >= 2 && byteAt(at)[0] == '\r' && byteAt(at)[1] == '\n') return 2;
  return 0;
}

bool MboxReader::holdsMail() {
  if (!checked_) {
    checked_ = true;
    holdsMail_ = fromLineAt(0);
  }
  return holdsMail_;
}

std::uint64_t MboxReader::believedEnd(std::uint64_t body, std::uint64_t length) {
  if (length > end_ - body) return 0;
  std::uint64_t end = body + length;
  if (end == end_) return end;
  std::size_t readable = fill(end, LOOK_AHEAD);
  std::string_view after(byteAt(end), readable);
  for (std::string_view lineEnd : {"", "\n", "\r\n"}) {
    if (after.size() >= lineEnd.size() + FROM_LINE.size() && after.starts_with(lineEnd) &&
        after.substr(lineEnd.size()).starts_with(FROM_LINE)) {
      return end + lineEnd.size();
    }
  }
  return 0;
}

std::uint64_t MboxReader::nextBoundary(std::uint64_t body) {
  if (boundaries_ != nullptr) return boundaries_->firstAtOrAfter(body);
  // The header's empty line comes before the body's first line.
  bool afterEmptyLine = true;
  bool inLine = false;  // `at` is inside a line that began in an earlier block
  std::uint64_t at = body;
  while (at < end_) {
    // Within the block, lines are passed in place: a line feed found, the
    // next line looked at, as long as the block holds what that needs.
    fill(at, LOOK_AHEAD);
    const char* from = byteAt(at);
    const char* line = from;
    const char* last = block_.get() + held_;
    while (last - line >= static_cast<std::ptrdiff_t>(LOOK_AHEAD)) {
      if (afterEmptyLine && std::memcmp(line, FROM_LINE.data(), FROM_LINE.size()) == 0) {
        return at + static_cast<std::uint64_t>(line - from);
      }
      const void* found = std::memchr(line, '\n', static_cast<std::size_t>(last - line));
      if (found == nullptr) {
        // At least LOOK_AHEAD bytes and no line feed: a line that goes on.
        line = last;
        afterEmptyLine = false;
        inLine = true;
        break;
      }
      const char* lineFeed = static_cast<const char*>(found);
      afterEmptyLine = !inLine && (lineFeed == line || (lineFeed == line + 1 && *line == '\r'));
      inLine = false;
      line = lineFeed + 1;
    }
    at += static_cast<std::uint64_t>(line - from);
    if (at >= end_ || (inLine && line == last && held_ >= LOOK_AHEAD)) continue;
    // Near the block's end, or the file's: a line at a time, refilling.
    if (inLine) {
      at = passLine(at, nullptr);
      inLine = false;
      afterEmptyLine = false;
      continue;
    }
    if (afterEmptyLine && fromLineAt(at)) return at;
    std::size_t empty = emptyLineAt(at);
    if (empty > 0) {
      at += empty;
      afterEmptyLine = true;
      continue;
    }
    at = passLine(at, nullptr);
    afterEmptyLine = false;
  }
  return end_;
}

bool MboxReader::next(const std::function<void(std::string_view)>& header, bool& isNew) {
  if (!holdsMail()) return false;
  // The last message's body is passed only now: its entry need not wait for
  // the reading of a long body.
  if (body_ != 0) {
    std::uint64_t counted = length_ ? believedEnd(body_, *length_) : 0;
    at_ = counted != 0 ? counted : nextBoundary(body_);
    body_ = 0;
  }
  if (at_ >= end_) return false;
  file_.readingMessage(++number_);
  std::uint64_t at = passLine(at_, nullptr);  // the "From " line
  MboxFields fields;
  std::function<void(std::string_view)> take = [&](std::string_view bytes) {
    fields.feed(bytes);
    if (header) header(bytes);
  };
  std::size_t empty = 0;
  while (at < end_ && (empty = emptyLineAt(at)) == 0) at = passLine(at, &take);
  isNew = fields.isNew();
  if (empty == 0) {
    at_ = end_;  // the file ends in the header
    return true;
  }
  body_ = at + empty;
  length_ = fields.contentLength();
  return true;
}
