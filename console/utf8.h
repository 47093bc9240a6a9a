// UTF-8 as the program checks it in text from outside.
#pragma once

#include <cstddef>
#include <string_view>

// The length of the well-formed UTF-8 sequence at the start of `bytes` (1 for
// a byte below 0x80; no overlong forms, no surrogates, nothing beyond
// U+10FFFF), or 0 when none starts there.
std::size_t utf8SequenceLength(std::string_view bytes);
