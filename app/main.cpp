// tarnic: tells a user, at login, what new mail is waiting.
//
// Exit statuses, decided here only:
//   0    the check ran and its report was written
//   1    the report could not be written (a full disk; a closed pipe only
//        where SIGPIPE was ignored at start, else SIGPIPE ends the program):
//        the check ended at the first failed write
//   255  the command line was wrong; the usage text was written
#include <cstring>

#include "app/arguments.h"
#include "app/check_run.h"
#include "app/login_time.h"
#include "app/options.h"
#include "console/console_stream.h"
#include "console/descriptor_output.h"
#include "console/keyboard.h"
#include "sandbox/sandbox.h"

namespace {

constexpr int EXIT_CHECKED = 0;
constexpr int EXIT_WRITE_FAILED = 1;
constexpr int EXIT_USAGE = 255;

}  // namespace

int main(int argc, char** argv) {
  ConsoleStream reportStream(standardOutputSink());
  ConsoleStream errorStream(standardErrorSink(), &reportStream);

  std::vector<std::string> given = commandLineArguments(argc, argv);
  std::vector<const char*> argumentPointers;
  argumentPointers.reserve(given.size());
  for (const std::string& argument : given) argumentPointers.push_back(argument.c_str());
  int count = static_cast<int>(argumentPointers.size());

  CheckOptions options;
  CheckArguments arguments;
  int first = parseOptions(count, argumentPointers.data(), options);
  if (!takeArguments(count, argumentPointers.data(), first, arguments)) {
    printUsage(errorStream);
    return EXIT_USAGE;
  }

  std::unique_ptr<KeySource> keyboard = openConsoleKeyboard();
  auto confine = [&keyboard](int folderDescriptor) {
    const int kept[] = {keyboard->descriptor(), folderDescriptor};
    closeDescriptorsExcept(kept);
    confineProcess();
  };
  CheckContext context{reportStream, *keyboard, currentLocalTime, openMailFolder, confine};
  int status = runCheck(options, arguments, context);
  reportStream.flush();
  if (reportStream.failed()) {
    errorStream.text("tarnic: cannot write the report: ")
        .text(std::strerror(reportStream.error()))
        .lineEnd();
    return EXIT_WRITE_FAILED;
  }
  return status == 0 ? EXIT_CHECKED : status;
}
