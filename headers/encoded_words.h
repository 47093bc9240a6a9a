// Encoded words (RFC 2047: "=?charset?B?base64?=" and "=?charset?Q?text?=")
// decoded to UTF-8 in a header value. The charset is any label of the
// encodings built in (encoding/labels.h), an RFC 2231 language suffix
// ("*en") passed over. A word whose label is not known, or that is malformed
// (no closing "?=", bad base64, a "=" in a Q word not followed by two
// hexadecimal digits), is kept exactly as written, and the rest is still
// decoded. Adjacent words (only blanks or a fold between them) lose the
// blanks, and those of one encoding are decoded together, so that a
// character split across them decodes whole; other text between words is
// kept. Text outside the words is made UTF-8 as raw text
// (headers/raw_text.h) in `fallback`. The result is cut at `limit` bytes at a
// character boundary.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "encoding/tables.h"
#include "headers/raw_text.h"

// Unstructured text, such as a subject: a word is recognised wherever it
// stands, touching other text or not.
void decodeText(std::string_view raw, std::string& out, std::size_t limit,
                Encoding fallback = DEFAULT_FALLBACK);

// An address field, such as a sender: words are decoded in display names
// (quoted or not, touching other text or not) and in comments; never in an
// address, between "<" and ">" or a bare word holding "@" (words end at
// blanks and commas), even where a word touches it, for decoding one would
// forge the address shown. A field without "<...>" is addresses and
// comments only: only its comments are decoded.
void decodeAddressField(std::string_view raw, std::string& out, std::size_t limit,
                        Encoding fallback = DEFAULT_FALLBACK);
