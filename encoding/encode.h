// UTF-8 text written in a terminal's codeset, by the standard's encoders.
#pragma once

#include <string>
#include <string_view>

#include "encoding/tables.h"

struct OutputCodeset {
  Encoding encoding = Encoding::utf8;
  // An ISO-8859 codeset, whose label names a windows-125x superset: written
  // as the ISO standard, with no byte 0x80-0x9F (no euro sign, no curly
  // quotes).
  bool isoOnly = false;

  bool operator==(const OutputCodeset&) const = default;
};

// The codeset a locale's name for it ("ISO-8859-1", "KOI8-R", "UTF-8") stands
// for. UTF-8 for an empty name, the C locale's ASCII, a name the standard
// does not list, and for encodings a terminal cannot be written in one
// character at a time (ISO-2022-JP, UTF-16, ...).
OutputCodeset outputCodesetFor(std::string_view codesetName);

// Appends well-formed UTF-8 `utf8` to `out` in `codeset`; a character the
// codeset lacks is "?". Bytes outside well-formed UTF-8 are "?" as well.
void encodeFromUtf8(const OutputCodeset& codeset, std::string_view utf8, std::string& out);
