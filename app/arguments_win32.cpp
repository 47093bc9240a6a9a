// On Windows the narrow argv is in the ANSI code page and loses what it
// cannot spell; the wide command line holds every name, so it is taken and
// turned into UTF-8, the form paths have inside the program. "/" is the
// native switch character: every argument starting with it is an option.
#include <windows.h>

#include <shellapi.h>

#include "app/arguments.h"
#include "wintext/windows_text.h"

const SlashOptions NATIVE_SLASH_OPTIONS = SlashOptions::anyLength;

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(toUtf8(wide[i]));
  LocalFree(wide);
  return arguments;
}
