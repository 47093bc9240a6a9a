// How the header readers compare a field's name: with the case of A to Z
// ignored, against a name written in small letters.
#pragma once

#include <cstddef>
#include <string_view>

// A blank or a TAB: what folds a field and what may stand around its name.
inline bool isFieldBlank(char c) {
  return c == ' ' || c == '\t';
}

// Whether `name` is `lowerCase` (small letters only) with the case of A to
// Z ignored.
inline bool sameFieldName(std::string_view name, std::string_view lowerCase) {
  if (name.size() != lowerCase.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerCase[i]) return false;
  }
  return true;
}
