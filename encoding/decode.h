// Text in any of the standard's encodings, decoded to UTF-8 by the
// standard's decoders. What a decoder cannot map (an invalid or unassigned
// sequence, one cut off at the end) becomes one "?"; the output is always
// well-formed UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "encoding/tables.h"

// Appends `bytes` in `encoding` to `out`. A byte order mark at the start
// decides the encoding, as the standard's decode does, and is dropped.
void decodeToUtf8(Encoding encoding, std::string_view bytes, std::string& out);
