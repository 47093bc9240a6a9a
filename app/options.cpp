/*
 * Turns the command line into a run mode, display settings and the mail path with its two names,
 * and writes the usage, help and version texts. parseOptions() has to run first: takeArguments()
 * needs both the index it returns and the mode it leaves in the options. Wrong input prints
 * nothing by itself; it shows as the usage mode or a false return, and the caller then picks the
 * text and the stream.
 */
#include "app/options.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "app/build_info.h"
#include "encoding/labels.h"

namespace {

// Unless `slash` is anyLength, a slash argument is an option only up to two characters: "/h" is
// one, "/var/mail" is a path and ends the options. An empty argument is not an option.
bool isOption(const char* argument, SlashOptions slash) {
  if (argument[0] == '-') return true;
  if (argument[0] != '/') return false;
  return slash == SlashOptions::anyLength || std::strlen(argument) <= 2;
}

// Only the letter after the prefix counts: "-hd" is "-h", "-date" is "-d".
void applyOption(char letter, CheckOptions& options) {
  // Case matters, and an unknown letter is ignored without an error, as is the terminator that a
  // lone "-" passes here.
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

// Only these whole spellings are long options; any other argument that
// starts with "--" is the letter "-", which does nothing.
std::optional<RunMode> longOption(const char* argument) {
  if (std::strcmp(argument, "--count") == 0) return RunMode::count;
  if (std::strcmp(argument, "--help") == 0) return RunMode::help;
  if (std::strcmp(argument, "--version") == 0) return RunMode::version;
  return std::nullopt;
}

// Help and version outrank usage, which outranks count, in whatever order they are given: an
// unknown charset name with --count ends in usage, with --help in help. Between --help and
// --version the first one stays.
void applyLongOption(RunMode given, CheckOptions& options) {
  if (options.mode == RunMode::help || options.mode == RunMode::version) return;
  if (options.mode == RunMode::usage && given == RunMode::count) return;
  options.mode = given;
}

// "--charset=NAME", or "--charset" with no name: true when `argument` is it.
// A name the built-in encodings do not know asks for the usage text.
bool charsetOption(std::string_view argument, CheckOptions& options) {
  constexpr std::string_view OPTION = "--charset";
  if (!argument.starts_with(OPTION)) return false;
  argument.remove_prefix(OPTION.size());
  // A longer word such as "--charsets" is not this option and falls through to the letter rule.
  if (!argument.empty() && argument.front() != '=') return false;
  // The empty case is split off first because substr(1) throws on an empty view.
  std::optional<Encoding> named =
      argument.empty() ? std::nullopt : encodingForLabel(argument.substr(1));
  // A later good name sets the charset but does not undo the usage mode an earlier bad one asked
  // for.
  if (named) {
    options.rawCharset = *named;
  } else {
    applyLongOption(RunMode::usage, options);
  }
  return true;
}

// Shared by the usage text and --version, which the help describes as the first line of its own
// text.
void printFirstLine(ConsoleStream& stream) {
  stream.text("TARNIC; Velmoran; v0.91(beta); ")
      .text(buildDate())
      .text(" ")
      .text(buildTime())
      .lineEnd();
}

}  // namespace

// Returns the index of the first argument that is not an option, or argc when none is left.
// Options after that point are not recognised; they count as plain arguments.
int parseOptions(int argc, const char* const* argv, CheckOptions& options, SlashOptions slash) {
  int index = 1;
  while (index < argc && isOption(argv[index], slash)) {
    if (std::optional<RunMode> mode = longOption(argv[index])) {
      applyLongOption(*mode, options);
    } else if (!charsetOption(argv[index], options)) {
      // Index 1 is readable: isOption() accepted a first character, so the second is at worst the
      // terminator.
      applyOption(argv[index][1], options);
    }
    ++index;
  }
  return index;
}

bool takeArguments(int argc, const char* const* argv, int first, RunMode mode,
                   CheckArguments& arguments) {
  // For "TARNIC -h path ann srv", argc is 5 and `first` is 2, which gives the 3 needed.
  int given = argc - first;
  if (mode == RunMode::help || mode == RunMode::version) return true;
  if (mode == RunMode::usage) return false;
  // The count needs only the folder; the two names it never shows may follow.
  if (given != 3 && !(mode == RunMode::count && given == 1)) return false;
  // Nothing is stored before the number of arguments has passed, so a false return leaves
  // `arguments` untouched.
  arguments.mailPath = argv[first];
  if (given == 1) return true;
  arguments.loginName = argv[first + 1];
  arguments.serverName = argv[first + 2];
  return true;
}

void printUsage(ConsoleStream& stream) {
  printFirstLine(stream);
  stream.text("Lists the new mail waiting in a new-mail folder, then waits for a key.")
      .lineEnd()
      .lineEnd();
  stream.text(" usage:  TARNIC  [-options] <mailpath> <loginname> <server>").lineEnd().lineEnd();
  stream.text("\toptions:\th = hide (no output if no new mail) (default=OFF)").lineEnd();
  stream.text("\t\t\td = don't show date (default=ON)").lineEnd();
  stream.text("\t\t\ts = don't show subject (default=ON)").lineEnd();
  stream.text("\t\t\tf = don't show who the message is from (default=ON)").lineEnd();
  stream.text("\t\t\tc = continuous output (default=OFF)").lineEnd();
  stream.lineEnd().text("\tNote: options are case-sensitive").lineEnd();
  stream.lineEnd();
}

// Builds on the usage text, so a change there shows in the help as well.
void printHelp(ConsoleStream& stream) {
  printUsage(stream);
  stream.text(" long options:  TARNIC  --count <mailpath> [<loginname> <server>]").lineEnd();
  stream.text("                TARNIC  --charset=NAME [-options] <mailpath> ...").lineEnd();
  stream.text("                TARNIC  --help | --version").lineEnd().lineEnd();
  stream.text("\t--count\t\tonly the number of new messages and a newline:").lineEnd();
  stream.text("\t\t\tno message is read, no key is waited for").lineEnd();
  stream.text("\t--charset=NAME\theader bytes that are not UTF-8 are read in NAME").lineEnd();
  stream.text("\t\t\t(default=windows-1252)").lineEnd();
  stream.text("\t--help\t\tthis text").lineEnd();
  stream.text("\t--version\tthe first line of this text").lineEnd();
  stream.lineEnd().text("\tLong options count only before <mailpath>;").lineEnd();
  stream.text("\t--help and --version go before everything else.").lineEnd();
  stream.lineEnd();
}

void printVersion(ConsoleStream& stream) {
  printFirstLine(stream);
}
