// The function, cursor and editing keys of the terminal types in use, as their
// terminfo entries (ncurses-term) describe them, each decode as that key.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/key_decoder.h"

namespace {

// The press each key capability stands for.
const std::map<std::string, KeyPress> KEY_CAPABILITIES = {
    {"kf1", {0, 59}},     {"kf2", {0, 60}},     {"kf3", {0, 61}},     {"kf4", {0, 62}},
    {"kf5", {0, 63}},     {"kf6", {0, 64}},     {"kf7", {0, 65}},     {"kf8", {0, 66}},
    {"kf9", {0, 67}},     {"kf10", {0, 68}},    {"kf11", {224, 133}}, {"kf12", {224, 134}},
    {"kcuu1", {224, 72}}, {"kcud1", {224, 80}}, {"kcuf1", {224, 77}}, {"kcub1", {224, 75}},
    {"khome", {224, 71}}, {"kend", {224, 79}},  {"kich1", {224, 82}}, {"kdch1", {224, 83}},
    {"kpp", {224, 73}},   {"knp", {224, 81}},
};

struct Terminal {
  const char* name;
  // Keys left out because their sequence means another key elsewhere.
  std::set<std::string> leftOut;
};

void PrintTo(const Terminal& t, std::ostream* out) {
  *out << t.name;
}

const Terminal TERMINALS[] = {
    {"xterm", {}},
    {"xterm-new", {}},
    {"linux", {}},
    {"rxvt", {}},
    {"rxvt-unicode", {}},
    {"vt100", {}},
    {"vt220", {}},
    {"vt320", {}},
    {"screen", {}},
    {"tmux", {}},
    {"putty", {}},
    {"konsole", {}},
    {"gnome", {}},
    {"st", {}},
    {"Eterm", {}},
    {"alacritty", {}},
    {"cons25", {}},
    {"scoansi", {}},
    {"wsvt25", {}},
    {"pccon", {}},
    {"teken", {}},
    {"sun", {}},
    // Its Delete, CSI P, is F4 on the BSD consoles.
    {"aixterm", {"kdch1"}},
    {"cygwin", {}},
    // Its Page Up and Down, CSI V and U, are F10 and F9 on the BSD consoles;
    // its Delete, ESC [ 9, is no complete sequence.
    {"mach-color", {"kpp", "knp", "kdch1"}},
};

// Turns a terminfo string as infocmp writes it into its bytes.
std::string unescape(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '^' && i + 1 < text.size()) {
      char next = text[++i];
      bytes += next == '?' ? '\x7f' : static_cast<char>(next & 0x1f);
    } else if (c == '\\' && i + 1 < text.size()) {
      char next = text[++i];
      switch (next) {
        case 'E':
        case 'e':
          bytes += '\x1b';
          break;
        case 's':
          bytes += ' ';
          break;
        default:
          bytes += next;  // \\ \, \^ \:
      }
    } else {
      bytes += c;
    }
  }
  return bytes;
}

// The key capabilities of `terminal` that send an escape sequence; empty when
// the entry is missing.
std::map<std::string, std::string> escapeKeysOf(const std::string& terminal) {
  std::map<std::string, std::string> keys;
  std::string command = "infocmp -1 -x '" + terminal + "' 2>/dev/null";
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return keys;
  char line[1024];
  while (std::fgets(line, sizeof line, out) != nullptr) {
    std::string entry(line);
    auto start = entry.find_first_not_of(" \t");
    auto equals = entry.find('=');
    auto comma = entry.rfind(',');
    if (start == std::string::npos || equals == std::string::npos || comma == std::string::npos ||
        comma < equals) {
      continue;
    }
    std::string name = entry.substr(start, equals - start);
    std::string bytes = unescape(entry.substr(equals + 1, comma - equals - 1));
    if (KEY_CAPABILITIES.count(name) != 0 && !bytes.empty() && bytes[0] == '\x1b') {
      keys[name] = bytes;
    }
  }
  pclose(out);
  return keys;
}

class TerminalKeys : public testing::TestWithParam<Terminal> {};

TEST_P(TerminalKeys, DecodeAsTheKeysTheyAre) {
  const Terminal& terminal = GetParam();
  std::map<std::string, std::string> keys = escapeKeysOf(terminal.name);
  if (keys.empty()) GTEST_SKIP() << "no terminfo entry for " << terminal.name << " (ncurses-term)";
  for (const auto& [name, bytes] : keys) {
    if (terminal.leftOut.count(name) != 0) continue;
    KeyDecoder decoder;
    for (char c : bytes) decoder.push(static_cast<unsigned char>(c));
    decoder.flush();
    std::vector<KeyPress> presses;
    while (auto press = decoder.next()) presses.push_back(*press);
    EXPECT_EQ(presses, std::vector<KeyPress>{KEY_CAPABILITIES.at(name)}) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminfo, TerminalKeys, testing::ValuesIn(TERMINALS),
                         [](const auto& test) {
                           std::string name = test.param.name;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
