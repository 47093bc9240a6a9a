/*
 * Cuts the bytes into runs that are wholly well-formed UTF-8 or wholly not, decodes each with its
 * own code page onto the end of one wide string, then puts a CR before each newline.
 */
#include <windows.h>

#include "console/console_text.h"
#include "console/utf8.h"

namespace {

void appendDecoded(std::wstring& wide, std::string_view run, UINT codePage) {
  if (run.empty()) return;
  int size = MultiByteToWideChar(codePage, 0, run.data(), static_cast<int>(run.size()), nullptr, 0);
  if (size <= 0) {
    // One mark per byte, so a run that cannot be decoded still shows its length.
    wide.append(run.size(), L'?');
    return;
  }
  std::size_t start = wide.size();
  wide.resize(start + static_cast<std::size_t>(size));
  MultiByteToWideChar(codePage, 0, run.data(), static_cast<int>(run.size()), wide.data() + start,
                      size);
}

}  // namespace

std::wstring consoleText(std::string_view bytes, unsigned codePage) {
  std::wstring decoded;
  std::size_t runStart = 0;
  // If the first byte is not UTF-8, this closes an empty run at once, which appendDecoded skips.
  bool runIsUtf8 = true;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t length = utf8SequenceLength(bytes.substr(i));
    bool isUtf8 = length != 0;
    if (isUtf8 != runIsUtf8) {
      appendDecoded(decoded, bytes.substr(runStart, i - runStart), runIsUtf8 ? CP_UTF8 : codePage);
      runStart = i;
      runIsUtf8 = isUtf8;
    }
    i += isUtf8 ? length : 1;
  }
  appendDecoded(decoded, bytes.substr(runStart), runIsUtf8 ? CP_UTF8 : codePage);

  std::wstring text;
  text.reserve(decoded.size());
  for (wchar_t c : decoded) {
    if (c == L'\n') text.push_back(L'\r');
    text.push_back(c);
  }
  return text;
}
