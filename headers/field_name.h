// How the header readers compare a field's name: with the case of A to Z
// ignored, against a name written in small letters.
#pragma once

#include <string_view>

#include "encoding/ascii.h"

// A blank or a TAB: what folds a field and what may stand around its name.
inline bool isFieldBlank(char c) {
  return c == ' ' || c == '\t';
}

// Whether `name` is `lowerCase` (small letters only) with the case of A to
// Z ignored.
inline bool sameFieldName(std::string_view name, std::string_view lowerCase) {
  return sameIgnoringCase(name, lowerCase);
}
