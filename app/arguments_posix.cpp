// On POSIX the arguments arrive as the bytes the user typed.
#include "app/arguments.h"

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}
