/*
 * Turns message summaries into pipe records and back. The append functions write a 14-byte header,
 * followed in a summary by the bytes of its three values back to back. HandoverReader::next parses
 * the fed bytes from at_ onwards, checks each header against what was already taken and copies the
 * values out. The caller feeds more bytes whenever it answers needMore. An end, a count or a
 * broken record settles the reader for good.
 */
#include "helper/handover.h"

#include <array>

#include "headers/internet_headers.h"

namespace {

constexpr std::uint8_t SUMMARY = 1;
constexpr std::uint8_t END = 2;
constexpr std::uint8_t COUNT = 3;
constexpr std::uint8_t LISTED = 4;
// Type, three pad bytes, the message number or count, three value lengths.
constexpr std::size_t HEADER = 1 + 3 + 4 + 3 * 2;

// The header readers bound every value, so no summary holds one the reader
// here refuses.
static_assert(FIELD_LIMIT <= HANDED_VALUE && LINE_BUFFER_SIZE <= HANDED_VALUE);

// Lowest byte first: 300 in two bytes goes out as 0x2C, 0x01.
void putNumber(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t getNumber(std::string_view in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    // Without the step through unsigned char, a byte from 0x80 up could sign-extend and set every
    // higher bit.
    value |=
        static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]))
        << (8 * i);
  }
  return value;
}

void appendHeader(std::string& out, std::uint8_t type, std::uint32_t number,
                  const std::array<std::string_view, 3>& values) {
  out.push_back(static_cast<char>(type));
  out.append(3, '\0');
  putNumber(out, number, 4);
  for (std::string_view value : values) putNumber(out, value.size(), 2);
}

}  // namespace

void appendSummaryRecord(std::string& out, std::uint32_t number, const MessageSummary& summary) {
  std::array<std::string_view, 3> values = {summary.date, summary.subject, summary.from};
  appendHeader(out, SUMMARY, number, values);
  for (std::string_view value : values) out.append(value);
}

void appendEndRecord(std::string& out, std::uint32_t count) {
  appendHeader(out, END, count, {});
}

void appendCountRecord(std::string& out, std::uint32_t count) {
  appendHeader(out, COUNT, count, {});
}

void appendListedRecord(std::string& out, std::uint32_t names) {
  appendHeader(out, LISTED, names, {});
}

// Later calls of next return this result at once, so bytes fed afterwards are never parsed.
HandoverReader::Result HandoverReader::settle(Result result) {
  final_ = result;
  buffer_.clear();
  at_ = 0;
  return result;
}

HandoverReader::Result HandoverReader::next(MessageSummary& summary) {
  if (final_ != Result::needMore) return final_;
  std::string_view in(buffer_);
  in.remove_prefix(at_);
  if (in.size() < HEADER) return Result::needMore;
  auto type = static_cast<std::uint8_t>(in[0]);
  if (in[1] != '\0' || in[2] != '\0' || in[3] != '\0') return settle(Result::broken);
  auto number = static_cast<std::uint32_t>(getNumber(in, 4, 4));
  std::array<std::size_t, 3> lengths{};
  std::size_t total = 0;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    lengths[i] = static_cast<std::size_t>(getNumber(in, 8 + 2 * i, 2));
    if (lengths[i] > HANDED_VALUE) return settle(Result::broken);
    total += lengths[i];
  }
  if (type == COUNT) {
    // A listed record may come before, as it leaves expected_ at 0.
    if (expected_ != 0 || total != 0) return settle(Result::broken);
    counted_ = number;
    return settle(Result::counted);
  }
  if (type == END) {
    if (number != expected_ || total != 0) return settle(Result::broken);
    return settle(Result::end);
  }
  if (type == LISTED) {
    // Only before every summary, and once.
    if (listed_ || expected_ != 0 || total != 0) return settle(Result::broken);
    listed_ = number;
    at_ += HEADER;
    // Recurses once at most: a second listed record is broken.
    return next(summary);
  }
  if (type != SUMMARY || number != expected_) return settle(Result::broken);
  // With 3 names listed, numbers 0 to 2 pass and 3 is broken.
  if (listed_ && number >= *listed_) return settle(Result::broken);
  // Nothing is consumed yet, so the same header is parsed again after the next feed.
  if (in.size() < HEADER + total) return Result::needMore;
  std::size_t at = HEADER;
  std::string* values[] = {&summary.date, &summary.subject, &summary.from};
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    values[i]->assign(in.substr(at, lengths[i]));
    at += lengths[i];
  }
  ++expected_;
  at_ += at;
  // Consumed bytes are dropped once they make up most of the buffer.
  if (at_ > COMPACTED_PAST && at_ * 2 > buffer_.size()) {
    buffer_.erase(0, at_);
    at_ = 0;
  }
  return Result::summary;
}
