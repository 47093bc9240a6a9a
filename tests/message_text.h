// Texts that unit and end-to-end tests alike build messages from or look for
// in a report.
#pragma once

#include <string>

// A header line without its line end: the label padded to the 15 columns
// after which its value starts, then the value.
inline std::string padded(std::string label, const std::string& value) {
  label.resize(15, ' ');
  return label + value;
}

inline const std::string SUMMARY_PROMPT = " New message(s).  Press any key to continue...";
inline const std::string PAGE_PROMPT =
    "Strike any key for next page or C for continuous display...";
