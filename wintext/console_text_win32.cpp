/*
 * Turns bytes that may mix UTF-8 with text in another code page into wide text with CR LF line
 * ends. The bytes are split into runs, each wholly well-formed UTF-8 or wholly not, and each run
 * is decoded with its own code page and appended in order. Carriage returns go in last, on the
 * decoded text. Nothing is kept between calls.
 */
#include <windows.h>

#include "wintext/console_text.h"

namespace {

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at the start of `bytes`, or 0:
// no overlong forms, no surrogates, nothing beyond U+10FFFF.
std::size_t utf8Length(std::string_view bytes) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // These bounds are for the second byte only. ED A0 80 would be a surrogate: after ED high is 9F,
  // A0 is above it, and the result is 0.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  if (at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!isContinuation(at(i))) return 0;
  }
  return length;
}

void appendDecoded(std::wstring& wide, std::string_view run, UINT codePage) {
  if (run.empty()) return;
  int size = MultiByteToWideChar(codePage, 0, run.data(), static_cast<int>(run.size()), nullptr, 0);
  if (size <= 0) {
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
  bool runIsUtf8 = true;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // For the bytes a, E9, b: E9 asks for three bytes but two are left, so it becomes a run of its
    // own, decoded with codePage between two UTF-8 runs.
    std::size_t length = utf8Length(bytes.substr(i));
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
