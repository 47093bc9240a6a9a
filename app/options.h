// The command line: option arguments, then the mail path, login name and
// server name.
#pragma once

#include <string>

#include "app/arguments.h"
#include "console/console_stream.h"

struct CheckOptions {
  bool showDate = true;
  bool showSubject = true;
  bool showFrom = true;
  bool hideWhenEmpty = false;
  bool continuous = false;

  bool operator==(const CheckOptions&) const = default;
};

struct CheckArguments {
  std::string mailPath;
  std::string loginName;
  std::string serverName;

  bool operator==(const CheckArguments&) const = default;
};

// Applies the leading option arguments to `options`; returns the index of the
// first argument that is not an option.
int parseOptions(int argc, const char* const* argv, CheckOptions& options,
                 SlashOptions slash = NATIVE_SLASH_OPTIONS);

// Copies the positional arguments from `first` on; false unless there are
// exactly three.
bool takeArguments(int argc, const char* const* argv, int first, CheckArguments& arguments);

void printUsage(ConsoleStream& errorStream);
