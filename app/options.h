// The command line: option arguments, then the mail path, login name and
// server name.
#pragma once

#include <string>

#include "console/console_stream.h"

struct CheckOptions {
  bool showDate = true;
  bool showSubject = true;
  bool showFrom = true;
  bool hideWhenEmpty = false;
  bool continuous = false;
};

struct CheckArguments {
  std::string mailPath;
  std::string loginName;
  std::string serverName;
};

// Which arguments that start with "/" are options. Where "/" also starts an
// absolute path, only the short forms ("/", "/d") are.
enum class SlashOptions { shortOnly, anyLength };

// The rule of the platform the program was built for.
extern const SlashOptions NATIVE_SLASH_OPTIONS;

// Applies the leading option arguments to `options`; returns the index of the
// first argument that is not an option.
int parseOptions(int argc, const char* const* argv, CheckOptions& options,
                 SlashOptions slash = NATIVE_SLASH_OPTIONS);

// Copies the positional arguments from `first` on; false unless there are
// exactly three.
bool takeArguments(int argc, const char* const* argv, int first, CheckArguments& arguments);

void printUsage(ConsoleStream& errorStream);
