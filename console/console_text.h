// What the Windows console shows for the bytes the program writes. Names come
// from the command line and the file system as UTF-8; a subject may be UTF-8
// or in any 8-bit character set. A console reads bytes in its output code page
// (437 or 850, say), so the text is handed to it as wide characters instead:
// each well-formed UTF-8 sequence as the character it encodes, every other
// byte as the code page reads it, so a Latin-1 subject looks as it always
// did. A line that mixes both is cut into runs at each change. Each newline
// becomes CR LF, as the C runtime's text mode writes it.
#pragma once

#include <string>
#include <string_view>

std::wstring consoleText(std::string_view bytes, unsigned codePage);
