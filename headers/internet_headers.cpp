#include "headers/internet_headers.h"

#include <algorithm>
#include <cstring>

#include "headers/encoded_words.h"
#include "headers/field_name.h"
#include "headers/header_blocks.h"

namespace {

constexpr int DATE = 0;
constexpr int SUBJECT = 1;
constexpr int FROM = 2;

}  // namespace

void InternetHeaderReader::startName() {
  field_ = -1;
  nameLength_ = 0;
  notAField_ = false;
  at_ = At::name;
}

// The colon: the field's value follows, wanted when its name is one of the
// three and it is the first of that name. Blanks before the colon are the
// old form's and do not count.
void InternetHeaderReader::endName() {
  at_ = At::value;
  std::string_view name(name_, nameLength_);
  while (!name.empty() && isFieldBlank(name.back())) name.remove_suffix(1);
  if (notAField_) return;
  int field = sameFieldName(name, "date")      ? DATE
              : sameFieldName(name, "subject") ? SUBJECT
              : sameFieldName(name, "from")    ? FROM
                                               : -1;
  if (field < 0 || seen_[field]) return;
  seen_[field] = true;
  field_ = field;
}

// Text of a value's line, without its line feed: leading blanks of the value
// are dropped, and what goes beyond the limit.
void InternetHeaderReader::takeValue(const char* from, const char* to) {
  if (field_ < 0) return;
  std::size_t& length = lengths_[field_];
  if (length == 0) {
    while (from < to && isFieldBlank(*from)) ++from;
  }
  auto given = static_cast<std::size_t>(to - from);
  if (given == 0) return;
  std::size_t n = std::min(given, FIELD_LIMIT - length);
  std::memcpy(values_[field_] + length, from, n);
  length += n;
  // Only a carriage return that ends the line is its line end.
  carriageReturnLast_ = n == given && from[n - 1] == '\r';
}

void InternetHeaderReader::endLine() {
  if (field_ >= 0 && carriageReturnLast_) --lengths_[field_];
  carriageReturnLast_ = false;
  at_ = At::lineStart;
}

bool InternetHeaderReader::feed(std::string_view bytes) {
  const char* at = bytes.data();
  const char* end = at + bytes.size();
  while (at < end && !ended_) {
    switch (at_) {
      case At::lineStart:
        if (*at == '\n') {
          ended_ = true;
        } else if (*at == '\r') {
          at_ = At::carriageReturnFirst;
          ++at;
        } else if (isFieldBlank(*at)) {
          at_ = At::value;  // a continuation: the blank is part of the value
        } else {
          startName();
        }
        break;
      case At::carriageReturnFirst:
        if (*at == '\n') {
          ended_ = true;
        } else {
          // A line that starts with a carriage return is no field.
          startName();
          notAField_ = true;
        }
        break;
      case At::name: {
        const char* stop = at;
        while (stop < end && *stop != ':' && *stop != '\n') ++stop;
        std::size_t n = static_cast<std::size_t>(stop - at);
        if (nameLength_ + n > LONGEST_NAME) {
          notAField_ = true;
        } else {
          std::memcpy(name_ + nameLength_, at, n);
          nameLength_ += n;
        }
        at = stop;
        if (at == end) break;
        if (*at == ':') {
          endName();
        } else {
          field_ = -1;  // a line without a colon: no field, and none continues
          endLine();
        }
        ++at;
        break;
      }
      case At::value: {
        const char* lineFeed = firstOf(at, end, '\n');
        takeValue(at, lineFeed);
        at = lineFeed;
        if (at == end) break;
        endLine();
        ++at;
        break;
      }
    }
  }
  return !ended_;
}

void InternetHeaderReader::finish() {
  std::string scratch;
  summary_.date.assign(values_[DATE], lengths_[DATE]);
  rawTextToUtf8(summary_.date, fallback_, scratch);
  decodeText(std::string_view(values_[SUBJECT], lengths_[SUBJECT]), summary_.subject, FIELD_LIMIT,
             fallback_);
  decodeAddressField(std::string_view(values_[FROM], lengths_[FROM]), summary_.from, FIELD_LIMIT,
                     fallback_);
  for (std::string* value : {&summary_.date, &summary_.subject, &summary_.from}) {
    std::replace(value->begin(), value->end(), '\t', ' ');
  }
}

void readInternetHeaders(MessageFile& file, MessageSummary& summary, Encoding fallback) {
  InternetHeaderReader reader(summary, fallback);
  feedInBlocks(file, reader);
  reader.finish();
}
