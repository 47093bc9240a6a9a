// The command line: option arguments, then the mail path, login name and
// server name; or one of the long options.
#pragma once

#include <string>

#include "app/arguments.h"
#include "console/console_stream.h"
#include "encoding/tables.h"

// What the command line asks for: the check, or one of the long options'
// runs ("--count", "--help", "--version"); or the usage text, for a
// "--charset" that names no charset.
enum class RunMode { check, count, help, version, usage };

struct CheckOptions {
  bool showDate = true;
  bool showSubject = true;
  bool showFrom = true;
  bool hideWhenEmpty = false;
  bool continuous = false;
  RunMode mode = RunMode::check;
  // What header bytes that are not UTF-8 are read in ("--charset=NAME").
  Encoding rawCharset = Encoding::windows1252;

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
// everything else, the first of the two given; an unknown "--charset" over
// the rest; "--count" over the check.
int parseOptions(int argc, const char* const* argv, CheckOptions& options,
                 SlashOptions slash = NATIVE_SLASH_OPTIONS);

// Copies the positional arguments from `first` on; false unless there are as
// many as `mode` takes: three for the check, one or three for the count;
// false for the usage mode.
// Help and version take none and look at none.
bool takeArguments(int argc, const char* const* argv, int first, RunMode mode,
                   CheckArguments& arguments);

void printUsage(ConsoleStream& stream);
// The usage text, then the long options, for "--help".
void printHelp(ConsoleStream& stream);
// The usage text's first line alone, for "--version".
void printVersion(ConsoleStream& stream);
