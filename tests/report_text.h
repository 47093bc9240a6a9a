// What the end-to-end tests look for in a report, and how they read one.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/pty_session.h"

inline const std::string SUMMARY_PROMPT = " New message(s).  Press any key to continue...";
inline const std::string PAGE_PROMPT =
    "Strike any key for next page or C for continuous display...";

inline std::string readReport(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return asReport(all.str());
}

inline std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

inline Launch launchOf(std::vector<std::string> arguments) {
  Launch launch;
  launch.arguments = std::move(arguments);
  return launch;
}
