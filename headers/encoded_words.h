// Encoded words (RFC 2047: "=?charset?B?base64?=" and "=?charset?Q?text?=")
// decoded to UTF-8 in a header value. A word whose character set is not known
// (headers/charsets.h), or that is malformed (no closing "?=", bad base64, a
// "=" in a Q word not followed by two hexadecimal digits), is kept exactly as
// written, and the rest is still decoded. Blanks between two adjacent words
// are dropped; other text between them is kept. Everything outside the words
// is copied as it stands, raw 8-bit bytes included: the values are masked
// where they are written. The result is cut at `limit` bytes at a character
// boundary.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Unstructured text, such as a subject: a word is recognised wherever it
// stands.
void decodeText(std::string_view raw, std::string& out, std::size_t limit);

// An address field, such as a sender: words are decoded in display names
// (quoted or not) and in comments, where they stand alone between blanks,
// quotes or parentheses; never in an address, between "<" and ">" or bare,
// where decoding one would forge the address shown.
void decodeAddressField(std::string_view raw, std::string& out, std::size_t limit);
