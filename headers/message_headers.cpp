#include "headers/message_headers.h"

namespace {

constexpr unsigned char LINE_FEED = 10;
constexpr unsigned char CARRIAGE_RETURN = 13;
constexpr unsigned char CTRL_Z = 26;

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
  length_ = 0;
  usable_ = 0;
  afterNul_ = false;
  return !stopped_;
}

bool HeaderReader::feed(std::string_view bytes) {
  if (stopped_) return false;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == CARRIAGE_RETURN || byte == CTRL_Z) continue;
    if (byte == LINE_FEED) {
      if (skipping_) {
        skipping_ = false;
      } else if (!endLine()) {
        return false;
      }
      continue;
    }
    if (skipping_) continue;
    if (byte == 0) afterNul_ = true;
    if (!afterNul_) line_[usable_++] = c;
    if (++length_ == LONGEST_LINE) {
      if (!endLine()) return false;
      skipping_ = true;
    }
  }
  return true;
}

void HeaderReader::finish() {
  if (!stopped_ && length_ > 0) endLine();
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
