// UTF-8 as the program checks it in text from outside.
#pragma once

#include <cstddef>
#include <string_view>

// The length of the sequence that `lead` starts, from its value alone: 1 for
// a byte below 0x80, 2 to 4 for a lead byte, 0 for a continuation byte or a
// byte that never starts a well-formed sequence (0xc0, 0xc1, 0xf5 and above).
std::size_t utf8LengthFromLead(unsigned char lead);

// A byte that continues a sequence: 0x80 to 0xbf.
bool isUtf8Continuation(unsigned char byte);

// The length of the well-formed UTF-8 sequence at the start of `bytes` (1 for
// a byte below 0x80; no overlong forms, no surrogates, nothing beyond
// U+10FFFF), or 0 when none starts there.
std::size_t utf8SequenceLength(std::string_view bytes);
