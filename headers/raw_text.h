// Header text as it stands in a message, bytes of 0x80 and above included,
// made UTF-8: a well-formed UTF-8 sequence is UTF-8, and any other byte is
// read in the fallback charset (`--charset`, windows-1252 unless the user
// names another).
#pragma once

#include <string>
#include <string_view>

#include "encoding/tables.h"
#include "headers/bounded_text.h"

constexpr Encoding DEFAULT_FALLBACK = Encoding::windows1252;

// Appends `raw` to `out` as UTF-8. With a multi-byte fallback, whose pairs
// can look like UTF-8, text that is not UTF-8 throughout is read in the
// fallback as a whole. `scratch` holds the converted text on its way.
void appendRawText(std::string_view raw, Encoding fallback, BoundedText& out, std::string& scratch);

// `value`, in place, as appendRawText makes it.
void rawTextToUtf8(std::string& value, Encoding fallback, std::string& scratch);
