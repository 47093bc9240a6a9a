#include "headers/message_headers.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr unsigned char LINE_FEED = 10;
constexpr unsigned char CARRIAGE_RETURN = 13;
constexpr unsigned char CTRL_Z = 26;

// The first `c` in [from, to), or `to`.
const char* firstOf(const char* from, const char* to, char c) {
  const void* found = std::memchr(from, c, static_cast<std::size_t>(to - from));
  return found != nullptr ? static_cast<const char*>(found) : to;
}

// The first NUL, CR or Ctrl-Z in [from, to), or `to`: one pass, eight bytes
// at a time, for the few dozen bytes of a header line. A byte of a word is
// one of them exactly when the word, with that byte's value taken from each
// byte, has a zero byte.
const char* firstNeedingCare(const char* from, const char* to) {
  constexpr std::uint64_t ONES = 0x0101010101010101;
  constexpr std::uint64_t HIGHS = 0x8080808080808080;
  auto hasZeroByte = [](std::uint64_t word) { return ((word - ONES) & ~word & HIGHS) != 0; };
  while (to - from >= static_cast<std::ptrdiff_t>(sizeof(std::uint64_t))) {
    std::uint64_t word = 0;
    std::memcpy(&word, from, sizeof word);
    if (hasZeroByte(word) || hasZeroByte(word ^ (ONES * CARRIAGE_RETURN)) ||
        hasZeroByte(word ^ (ONES * CTRL_Z))) {
      break;
    }
    from += sizeof word;
  }
  while (from < to && *from != '\0' && static_cast<unsigned char>(*from) != CARRIAGE_RETURN &&
         static_cast<unsigned char>(*from) != CTRL_Z) {
    ++from;
  }
  return from;
}

char foldCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithLabel(std::string_view line, std::string_view label) {
  if (line.size() < label.size()) return false;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (foldCase(line[i]) != label[i]) return false;
  }
  return true;
}

// Assigns in place, so that the value keeps its storage from file to file.
void setValue(std::string& value, std::string_view line) {
  value.assign(line.size() > VALUE_COLUMN ? line.substr(VALUE_COLUMN) : std::string_view());
}

}  // namespace

bool HeaderReader::examine(std::string_view line) {
  if (line.size() >= 2 && line[0] == 'X' && line[1] == '-') return false;
  if (startsWithLabel(line, "from:")) {
    setValue(summary_.from, line);
  } else if (startsWithLabel(line, "date sent:") || startsWithLabel(line, "date:")) {
    setValue(summary_.date, line);
  } else if (startsWithLabel(line, "subject:")) {
    setValue(summary_.subject, line);
  }
  return true;
}

bool HeaderReader::endLine() {
  stopped_ = !examine(std::string_view(line_, usable_));
  usable_ = 0;
  afterNul_ = false;
  return !stopped_;
}

// Adds text without line ends or dropped bytes to the line; at its longest
// the line is examined and the rest of it passed over.
bool HeaderReader::append(const char* from, const char* to) {
  auto n = static_cast<std::size_t>(to - from);
  std::memcpy(line_ + usable_, from, n);
  usable_ += n;
  if (usable_ < LONGEST_LINE) return true;
  skipping_ = true;
  return endLine();
}

// Takes the bytes of one line up to (not including) its line feed or the end
// of the block. Most lines hold none of the bytes that need care, so they are
// looked for a word at a time rather than byte by byte.
bool HeaderReader::takeLineText(const char* from, const char* to) {
  while (from < to && !skipping_ && !afterNul_) {
    std::size_t room = LONGEST_LINE - usable_;
    const char* limit = to - from > static_cast<std::ptrdiff_t>(room) ? from + room : to;
    const char* special = firstNeedingCare(from, limit);
    if (!append(from, special)) return false;
    if (special == to || skipping_) break;
    if (*special == '\0') afterNul_ = true;
    from = special + 1;
  }
  return true;
}

bool HeaderReader::feed(std::string_view bytes) {
  if (stopped_) return false;
  const char* at = bytes.data();
  const char* end = at + bytes.size();
  while (at < end) {
    const char* lineFeed = firstOf(at, end, static_cast<char>(LINE_FEED));
    if (!takeLineText(at, lineFeed)) return false;
    if (lineFeed == end) break;
    at = lineFeed + 1;
    if (skipping_) {
      skipping_ = false;
    } else if (!endLine()) {
      return false;
    }
  }
  return true;
}

void HeaderReader::finish() {
  if (!stopped_ && (usable_ > 0 || afterNul_)) endLine();
}

void readMessageHeaders(MessageFile& file, MessageSummary& summary) {
  summary.date.clear();
  summary.subject.clear();
  summary.from.clear();
  HeaderReader reader(summary);
  char block[READ_BLOCK];
  while (true) {
    long n = file.read(block, sizeof block);
    if (n <= 0) break;
    if (!reader.feed(std::string_view(block, static_cast<std::size_t>(n)))) return;
  }
  reader.finish();
}
