/*
 * Picks three fields out of a header with a state machine whose place is kept between calls, so a
 * piece may end inside a name or a value. feed cuts the bytes at colons and line feeds, endName
 * settles at the colon which field the value belongs to, and takeValue gathers that value into a
 * flag or a number.
 */
#include "mailfolder/mbox_fields.h"

#include <cstring>
#include <limits>

#include "headers/field_name.h"

void MboxFields::endName() {
  at_ = At::value;
  field_ = Field::none;
  if (notAField_) return;
  std::string_view name(name_, nameLength_);
  while (!name.empty() && isFieldBlank(name.back())) name.remove_suffix(1);
  // The seen flag is set by the name, whatever the value holds, so a later field of the same name
  // falls through and stays none.
  if (sameFieldName(name, "status") && !seenStatus_) {
    seenStatus_ = true;
    field_ = Field::status;
  } else if (sameFieldName(name, "x-status") && !seenXStatus_) {
    seenXStatus_ = true;
    field_ = Field::xStatus;
  } else if (sameFieldName(name, "content-length") && !seenLength_) {
    seenLength_ = true;
    field_ = Field::contentLength;
  }
}

// Text of the wanted field's value, without line feeds; a folded line's
// leading blanks and a carriage return count as blanks.
void MboxFields::takeValue(std::string_view text) {
  switch (field_) {
    case Field::none:
      return;
    case Field::status:
      if (text.find('R') != std::string_view::npos) read_ = true;
      return;
    case Field::xStatus:
      if (text.find('D') != std::string_view::npos) deleted_ = true;
      return;
    case Field::contentLength:
      break;
  }
  constexpr std::uint64_t MOST = std::numeric_limits<std::uint64_t>::max();
  for (char c : text) {
    if (digits_ == Digits::invalid) return;
    if (isFieldBlank(c) || c == '\r') {
      // A blank after digits closes the number: "1 2" is invalid, and so is "1" folded onto a line
      // " 2".
      if (digits_ == Digits::in) digits_ = Digits::after;
    } else if (c >= '0' && c <= '9' && digits_ != Digits::after) {
      auto digit = static_cast<std::uint64_t>(c - '0');
      // Tested before multiplying, so length_ never wraps: at 1844674407370955161 a 5 still fits
      // and gives the largest value, a 6 does not.
      if (length_ > (MOST - digit) / 10) {
        digits_ = Digits::invalid;
        return;
      }
      length_ = length_ * 10 + digit;
      digits_ = Digits::in;
    } else {
      digits_ = Digits::invalid;
    }
  }
}

void MboxFields::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    switch (at_) {
      case At::lineStart:
        if (isFieldBlank(bytes.front())) {
          at_ = At::value;  // a folded line goes on with the field above it
        } else {
          at_ = At::name;
          field_ = Field::none;
          nameLength_ = 0;
          notAField_ = false;
        }
        break;
      case At::name: {
        std::size_t stop = bytes.find_first_of(":\n");
        std::string_view part = bytes.substr(0, stop);
        // A name may come in pieces. One that outgrows name_ stays marked until the next line, so
        // a short last piece cannot pass for a wanted name.
        if (nameLength_ + part.size() > LONGEST_NAME) {
          notAField_ = true;
        } else {
          std::memcpy(name_ + nameLength_, part.data(), part.size());
          nameLength_ += part.size();
        }
        if (stop == std::string_view::npos) return;
        if (bytes[stop] == ':') {
          endName();
        } else {
          field_ = Field::none;  // no colon: no field, and none continues
          at_ = At::lineStart;
        }
        bytes.remove_prefix(stop + 1);
        break;
      }
      case At::value: {
        std::size_t lineFeed = bytes.find('\n');
        takeValue(bytes.substr(0, lineFeed));
        if (lineFeed == std::string_view::npos) return;
        // field_ stays set, since only the next line's first byte tells whether the value is
        // folded.
        at_ = At::lineStart;
        bytes.remove_prefix(lineFeed + 1);
        break;
      }
    }
  }
}

std::optional<std::uint64_t> MboxFields::contentLength() const {
  if (!seenLength_ || digits_ == Digits::before || digits_ == Digits::invalid) return std::nullopt;
  return length_;
}
