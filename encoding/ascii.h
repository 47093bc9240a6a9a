// ASCII as the program's readers take it, whatever the locale: the case of A
// to Z ignored, and the blanks between words.
#pragma once

#include <cstddef>
#include <string_view>

inline char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `text` starts with `lowerCase` (written without capitals), the
// case of A to Z ignored.
inline bool startsIgnoringCase(std::string_view text, std::string_view lowerCase) {
  if (text.size() < lowerCase.size()) return false;
  for (std::size_t i = 0; i < lowerCase.size(); ++i) {
    if (asciiLower(text[i]) != lowerCase[i]) return false;
  }
  return true;
}

// Whether `text` is `lowerCase` (written without capitals), the case of A to
// Z ignored.
inline bool sameIgnoringCase(std::string_view text, std::string_view lowerCase) {
  return text.size() == lowerCase.size() && startsIgnoringCase(text, lowerCase);
}

// A blank, a TAB, a carriage return or a line feed.
inline bool isAsciiBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
