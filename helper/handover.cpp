#include "helper/handover.h"

#include <array>

namespace {

constexpr std::uint8_t SUMMARY = 1;
constexpr std::uint8_t END = 2;
constexpr std::uint8_t COUNT = 3;
// Type, three pad bytes, the message number or count, three value lengths.
constexpr std::size_t HEADER = 1 + 3 + 4 + 3 * 2;

void putNumber(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t getNumber(std::string_view in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    value |=
        static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]))
        << (8 * i);
  }
  return value;
}

// At most HANDED_VALUE bytes, not ending inside a UTF-8 sequence that the cut
// would break.
std::string_view bounded(std::string_view value) {
  if (value.size() <= HANDED_VALUE) return value;
  std::size_t end = HANDED_VALUE;
  while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
  return value.substr(0, end);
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
  std::array<std::string_view, 3> values = {bounded(summary.date), bounded(summary.subject),
                                            bounded(summary.from)};
  appendHeader(out, SUMMARY, number, values);
  for (std::string_view value : values) out.append(value);
}

void appendEndRecord(std::string& out, std::uint32_t count) {
  appendHeader(out, END, count, {});
}

void appendCountRecord(std::string& out, std::uint32_t count) {
  appendHeader(out, COUNT, count, {});
}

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
    if (expected_ != 0 || total != 0) return settle(Result::broken);
    counted_ = number;
    return settle(Result::counted);
  }
  if (type == END) {
    if (number != expected_ || total != 0) return settle(Result::broken);
    return settle(Result::end);
  }
  if (type != SUMMARY || number != expected_) return settle(Result::broken);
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
  if (at_ > 65536 && at_ * 2 > buffer_.size()) {
    buffer_.erase(0, at_);
    at_ = 0;
  }
  return Result::summary;
}
