// The character sets that encoded words are decoded from, built into the
// program: nothing is loaded once the process is confined.
#pragma once

#include <string_view>

#include "headers/bounded_text.h"

enum class Charset { unknown, utf8, usAscii, latin1, latin2, latin9, windows1252 };

// The character set a MIME name stands for, its case ignored; an RFC 2231
// language suffix ("*en") is passed over.
Charset findCharset(std::string_view name);

// Appends `bytes` in `charset` as UTF-8. Bytes the set leaves undefined, and
// bytes of a UTF-8 text that form no well-formed sequence, become "?".
void appendAsUtf8(Charset charset, std::string_view bytes, BoundedText& out);
