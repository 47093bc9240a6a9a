#include "headers/message_headers.h"

#include <cstring>

#include "encoding/ascii.h"
#include "headers/header_blocks.h"
#include "headers/raw_text.h"

namespace {

constexpr unsigned char LINE_FEED = 10;
constexpr unsigned char CARRIAGE_RETURN = 13;
constexpr unsigned char CTRL_Z = 26;

}  // namespace

// Assigns in place, so that the value keeps its storage from file to file.
void HeaderReader::setValue(std::string& value, std::string_view line) {
  value.assign(line.size() > VALUE_COLUMN ? line.substr(VALUE_COLUMN) : std::string_view());
  rawTextToUtf8(value, fallback_, scratch_);
}

bool HeaderReader::examine(std::string_view line) {
  if (line.size() >= 2 && line[0] == 'X' && line[1] == '-') return false;
  if (startsIgnoringCase(line, "from:")) {
    setValue(summary_.from, line);
  } else if (startsIgnoringCase(line, "date sent:") || startsIgnoringCase(line, "date:")) {
    setValue(summary_.date, line);
  } else if (startsIgnoringCase(line, "subject:")) {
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
// of the block. Most lines hold none of the bytes that need care, so each
// kind is looked for with memchr rather than byte by byte.
bool HeaderReader::takeLineText(const char* from, const char* to) {
  while (from < to && !skipping_ && !afterNul_) {
    std::size_t room = LONGEST_LINE - usable_;
    const char* limit = to - from > static_cast<std::ptrdiff_t>(room) ? from + room : to;
    const char* special = firstOf(from, limit, '\0');
    special = firstOf(from, special, static_cast<char>(CARRIAGE_RETURN));
    special = firstOf(from, special, static_cast<char>(CTRL_Z));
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

void readNewMailHeaders(MessageFile& file, MessageSummary& summary, Encoding fallback) {
  summary.date.clear();
  summary.subject.clear();
  summary.from.clear();
  HeaderReader reader(summary, fallback);
  if (feedInBlocks(file, reader)) reader.finish();
}
