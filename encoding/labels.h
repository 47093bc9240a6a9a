// Encodings by their labels, as mail and locales name them.
#pragma once

#include <optional>
#include <string_view>

#include "encoding/tables.h"

// The encoding a label names, the case of A-Z ignored and surrounding blanks
// (space, TAB, line feed, form feed, carriage return) passed over; none for a
// label the standard does not list.
std::optional<Encoding> encodingForLabel(std::string_view label);

// The encoding's name as the standard writes it ("windows-1252").
std::string_view encodingName(Encoding encoding);

// One byte per character, and bytes below 0x80 are ASCII.
constexpr bool isSingleByte(Encoding encoding) {
  return encoding >= FIRST_SINGLE_BYTE && encoding <= LAST_SINGLE_BYTE;
}
