// tarnic: tells a user, at login, what new mail is waiting.
//
// Exit statuses, decided here only:
//   0    the check ran and its report was written; or the count, the help
//        or the version was written
//   1    the report could not be written (a full disk; a closed pipe only
//        where SIGPIPE was ignored at start, else SIGPIPE ends the program):
//        the check ended at the first failed write; the same for the count,
//        the help and the version;
//        or the report is incomplete: a call on the folder or a message did
//        not return within the deadline, and the check ended without it;
//        the count then is not written at all
//   255  the command line was wrong; the usage text was written
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <span>
#include <vector>

#include "app/arguments.h"
#include "app/check_run.h"
#include "app/count_run.h"
#include "app/login_time.h"
#include "app/options.h"
#include "console/console_stream.h"
#include "console/descriptor_output.h"
#include "console/keyboard.h"
#include "console/locale_codeset.h"
#include "deadline/local_disk.h"
#include "encoding/encode.h"
#include "helper/read_in_helper.h"
#include "mailfolder/maildir.h"
#include "sandbox/sandbox.h"

namespace {

constexpr int EXIT_CHECKED = 0;
constexpr int EXIT_WRITE_FAILED = 1;
constexpr int EXIT_INCOMPLETE = 1;
constexpr int EXIT_USAGE = 255;

// `complete`: nothing was left out of what standard output was to get.
int exitStatus(bool complete, ConsoleStream& reportStream, ConsoleStream& errorStream) {
  reportStream.flush();
  if (reportStream.failed()) {
    errorStream.text("tarnic: cannot write the report: ")
        .text(std::strerror(reportStream.error()))
        .lineEnd();
    return EXIT_WRITE_FAILED;
  }
  return complete ? EXIT_CHECKED : EXIT_INCOMPLETE;
}

int exitStatus(CheckResult result, ConsoleStream& reportStream, ConsoleStream& errorStream) {
  return exitStatus(result == CheckResult::complete, reportStream, errorStream);
}

int exitStatus(CountResult result, ConsoleStream& reportStream, ConsoleStream& errorStream) {
  return exitStatus(result == CountResult::counted, reportStream, errorStream);
}

// For the tests only, which cannot wait five seconds per case: a deadline in
// milliseconds from TARNIC_TEST_DEADLINE_MS. Not meant for users.
SteadyClock::duration deadlineFromEnvironment() {
  const char* given = std::getenv("TARNIC_TEST_DEADLINE_MS");
  if (given == nullptr) return DEFAULT_DEADLINE;
  char* end = nullptr;
  unsigned long ms = std::strtoul(given, &end, 10);
  if (end == given || *end != '\0' || ms == 0 || ms > 3600000) return DEFAULT_DEADLINE;
  return std::chrono::milliseconds(ms);
}

// Gives up all but reading the folder's messages: every descriptor is closed
// but the folder's and `kept`.
void confineToFolder(const FolderDescriptors& folder, std::span<const int> kept) {
  std::vector<int> keep(kept.begin(), kept.end());
  keep.insert(keep.end(), {folder.folder, folder.alsoKept[0], folder.alsoKept[1]});
  closeDescriptorsExcept(keep);
  confineProcess(folder.folder);
}

// The helper reads beneath the folder and its subfolders only, wherever
// their links lead, and the files that links among its names lead to.
void confineHelperToFolder(const FolderDescriptors& folder, std::span<const int> kept) {
  std::vector<int> keep(kept.begin(), kept.end());
  const int folders[] = {folder.folder, folder.alsoKept[0], folder.alsoKept[1]};
  keep.insert(keep.end(), std::begin(folders), std::end(folders));
  keep.insert(keep.end(), folder.linkedFiles.begin(), folder.linkedFiles.end());
  closeDescriptorsExcept(keep);
  confineHelperProcess(folders, folder.linkedFiles);
}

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
  if (options.mode == RunMode::help || options.mode == RunMode::version) {
    (options.mode == RunMode::help ? printHelp : printVersion)(reportStream);
    return exitStatus(true, reportStream, errorStream);
  }
  if (!takeArguments(count, argumentPointers.data(), first, options.mode, arguments)) {
    printUsage(errorStream);
    return EXIT_USAGE;
  }

  SteadyClock::duration deadline = deadlineFromEnvironment();
  bool counting = options.mode == RunMode::count;
  // The terminal first, as the first descriptor free: a helper closes it.
  std::unique_ptr<KeySource> keyboard = counting ? nullptr : openConsoleKeyboard();
  // A folder whose file system may go silent is read by a helper process,
  // started while this process has one thread and before the folder is
  // touched, and holding nothing of this one: this process then makes no
  // call on the folder and ends whatever its file system does.
  HelperMessages handed;
  // Asked once: the check and the count ask again for the same path.
  // A Maildir's new/ and cur/ are asked about too: either may lead elsewhere.
  bool onLocalDisk = onLocalDisks(maildirPaths(arguments.mailPath, '/'));
  auto localDiskAnswer = [onLocalDisk](const std::string&) { return onLocalDisk; };
  if (!onLocalDisk) {
    HelperReading reading{arguments.mailPath, openMailFolder};
    reading.deadline = deadline;
    reading.listOnly = counting;
    reading.readAhead.rawCharset = options.rawCharset;
    reading.confine = confineHelperToFolder;
    reading.confineThread = [] { (void)confineCallingThread(); };
    handed = readInHelper(reading);
  }

  if (counting) {
    // The count opens no message and waits for no key: no keyboard, and
    // nothing to confine.
    CountContext context{reportStream, openMailFolder};
    context.deadline = deadline;
    context.onLocalDisk = localDiskAnswer;
    context.errors = &errorStream;
    context.endProcess = [&](CountResult result) {
      std::_Exit(exitStatus(result, reportStream, errorStream));
    };
    context.messages = std::move(handed.source);
    CountResult result = runCount(arguments, context);
    return exitStatus(result, reportStream, errorStream);
  }

  // Values are written in the terminal's codeset. Its locale is loaded only
  // once a message is to be shown, and before the process gives up opening
  // files.
  auto useLocaleCodeset = [&reportStream] {
    reportStream.setOutputCodeset(outputCodesetFor(localeCodeset()));
  };
  auto confine = [&keyboard, &useLocaleCodeset](const FolderDescriptors& folder) {
    useLocaleCodeset();
    const int kept[] = {keyboard->descriptor()};
    confineToFolder(folder, kept);
  };
  CheckContext context{reportStream, *keyboard, currentLocalTime, openMailFolder, confine};
  context.deadline = deadline;
  if (handed.source != nullptr) {
    // From here on this process only writes, reads keys and the helper's
    // pipe: the login time is taken now, as the C library looks at the time
    // zone's file again at every conversion, and nothing more is opened.
    std::tm loginTime = currentLocalTime();
    context.localTime = [loginTime] { return loginTime; };
    useLocaleCodeset();
    const int kept[] = {keyboard->descriptor(), handed.input};
    closeDescriptorsExcept(kept);
    confineReportProcess();
    context.messages = std::move(handed.source);
  }
  context.confineThread = [] { (void)confineCallingThread(); };
  context.onLocalDisk = localDiskAnswer;
  context.errors = &errorStream;
  // The watching thread ends the process while this one is stuck in a call:
  // nothing may be torn down under it.
  context.endProcess = [&](CheckResult result) {
    std::_Exit(exitStatus(result, reportStream, errorStream));
  };
  CheckResult result = runCheck(options, arguments, context);
  return exitStatus(result, reportStream, errorStream);
}
