/*
 * Turns the command line into CheckOptions and CheckArguments, and writes the usage text.
 * parseOptions walks the leading options and returns the index where they stop; takeArguments
 * needs that index to find the positional arguments. Parsing prints nothing: an unknown letter is
 * ignored, and a wrong count shows only as false.
 */
#include "app/options.h"

#include <cstring>

#include "app/build_info.h"

namespace {

// Under shortOnly a slash argument may have at most two characters, so "/d" is an option while
// "/var/mail/new" stays a path. An empty argument is not an option.
bool isOption(const char* argument, SlashOptions slash) {
  if (argument[0] == '-') return true;
  if (argument[0] != '/') return false;
  return slash == SlashOptions::anyLength || std::strlen(argument) <= 2;
}

// Only the letter after the prefix counts: "-hd" is "-h", "-date" is "-d".
void applyOption(char letter, CheckOptions& options) {
  switch (letter) {
    case 'c':
      options.continuous = true;
      break;
    case 'd':
      options.showDate = false;
      break;
    case 'f':
      options.showFrom = false;
      break;
    case 'h':
      options.hideWhenEmpty = true;
      break;
    case 's':
      options.showSubject = false;
      break;
    default:
      break;
  }
}

}  // namespace

int parseOptions(int argc, const char* const* argv, CheckOptions& options, SlashOptions slash) {
  int index = 1;
  while (index < argc && isOption(argv[index], slash)) {
    // Index 1 is readable because isOption accepts no empty argument; for a bare "-" it is the
    // terminator, which sets nothing.
    applyOption(argv[index][1], options);
    ++index;
  }
  return index;
}

bool takeArguments(int argc, const char* const* argv, int first, CheckArguments& arguments) {
  // Checked before the first assignment, so a refused command line leaves arguments untouched.
  if (argc - first != 3) return false;
  arguments.mailPath = argv[first];
  arguments.loginName = argv[first + 1];
  arguments.serverName = argv[first + 2];
  return true;
}

void printUsage(ConsoleStream& errorStream) {
  errorStream.text("TARNIC; Velmoran; v0.91(beta); ")
      .text(buildDate())
      .text(" ")
      .text(buildTime())
      .lineEnd();
  errorStream.text("Lists the new mail waiting in a new-mail folder, then waits for a key.")
      .lineEnd()
      .lineEnd();
  errorStream.text(" usage:  TARNIC  [-options] <mailpath> <loginname> <server>")
      .lineEnd()
      .lineEnd();
  errorStream.text("\toptions:\th = hide (no output if no new mail) (default=OFF)").lineEnd();
  errorStream.text("\t\t\td = don't show date (default=ON)").lineEnd();
  errorStream.text("\t\t\ts = don't show subject (default=ON)").lineEnd();
  errorStream.text("\t\t\tf = don't show who the message is from (default=ON)").lineEnd();
  errorStream.text("\t\t\tc = continuous output (default=OFF)").lineEnd();
  errorStream.lineEnd().text("\tNote: options are case-sensitive").lineEnd();
  errorStream.lineEnd();
}
