// On POSIX the arguments arrive as the bytes the user typed, and a leading
// "/" also starts an absolute path.
#include "app/arguments.h"

const SlashOptions NATIVE_SLASH_OPTIONS = SlashOptions::shortOnly;

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}
