// The command line: option arguments, then the mail path, login name and
// server name; or one of the long options.
#pragma once

#include <string>

#include "app/arguments.h"
#include "console/console_stream.h"

// What the command line asks for: the check, or one of the long options'
// runs ("--count", "--help", "--version").
enum class RunMode { check, count, help, version };

struct CheckOptions {
  bool showDate = true;
  bool showSubject = true;
  bool showFrom = true;
  bool hideWhenEmpty = false;
  bool continuous = false;
  RunMode mode = RunMode::check;

  bool operator==(const CheckOptions&) const = default;
};

struct CheckArguments {
  std::string mailPath;
  std::string loginName;
  std::string serverName;

  bool operator==(const CheckArguments&) const = default;
};

// Applies the leading option arguments to `options`; returns the index of the
// first argument that is not an option. "--help" and "--version" win over
// everything else, the first of the two given; "--count" over the check.
int parseOptions(int argc, const char* const* argv, CheckOptions& options,
                 SlashOptions slash = NATIVE_SLASH_OPTIONS);

// Copies the positional arguments from `first` on; false unless there are as
// many as `mode` takes: three for the check, one or three for the count.
// Help and version take none and look at none.
bool takeArguments(int argc, const char* const* argv, int first, RunMode mode,
                   CheckArguments& arguments);

void printUsage(ConsoleStream& stream);
// The usage text, then the long options, for "--help".
void printHelp(ConsoleStream& stream);
// The usage text's first line alone, for "--version".
void printVersion(ConsoleStream& stream);
