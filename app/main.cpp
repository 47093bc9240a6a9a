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
#include <string>
#include <vector>

#include "app/arguments.h"
#include "app/check_run.h"
#include "app/count_run.h"
#include "app/login_time.h"
#include "app/mail_reading.h"
#include "app/options.h"
#include "console/console_stream.h"
#include "console/descriptor_output.h"
#include "console/keyboard.h"
#include "console/locale_codeset.h"
#include "deadline/local_disk.h"
#include "descriptors/close_descriptors.h"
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

int exitStatus(RunResult result, ConsoleStream& reportStream, ConsoleStream& errorStream) {
  return exitStatus(result == RunResult::complete, reportStream, errorStream);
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

// Gives up all but reading the mail: every descriptor is closed but the
// mail's and `kept`.
void confineToMail(const FolderDescriptors& mail, std::span<const int> kept) {
  std::vector<int> keep(kept.begin(), kept.end());
  keep.insert(keep.end(), {mail.folder, mail.alsoKept[0], mail.alsoKept[1]});
  closeDescriptorsExcept(keep);
  confineProcess(mail.folder);
}

// The MH profile: $MH where it is set, else .mh_profile in $HOME (from the
// variable, not the password database); none where neither is set.
std::string mhProfilePath() {
  if (const char* given = std::getenv("MH")) return given;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return {};
  return std::string(home) + "/.mh_profile";
}

// The helper reads beneath the folder and its subfolders only, wherever
// their links lead, and the files that links among its names lead to (an
// mbox is one such file).
void confineHelperToMail(const FolderDescriptors& mail, std::span<const int> kept) {
  std::vector<int> keep(kept.begin(), kept.end());
  const int folders[] = {mail.folder, mail.alsoKept[0], mail.alsoKept[1]};
  keep.insert(keep.end(), std::begin(folders), std::end(folders));
  keep.insert(keep.end(), mail.linkedFiles.begin(), mail.linkedFiles.end());
  closeDescriptorsExcept(keep);
  confineHelperProcess(folders, mail.linkedFiles);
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

  bool counting = options.mode == RunMode::count;
  // The terminal first, as the first descriptor free: a helper closes it.
  std::unique_ptr<KeySource> keyboard = counting ? nullptr : openConsoleKeyboard();
  int keys = keyboard != nullptr ? keyboard->descriptor() : -1;

  std::string mhProfile = mhProfilePath();
  RunContext context{
      reportStream, keyboard.get(), currentLocalTime,
      [&mhProfile](const std::string& path) { return openMailStore(path, mhProfile); }};
  context.deadline = deadlineFromEnvironment();
  context.confineHelper = confineHelperToMail;
  if (keys >= 0) context.keptHere = {keys};
  context.confineThread = [] { (void)confineCallingThread(); };
  // Asked once: whether the mail gets a helper, and whether it is watched.
  // A Maildir's new/ and cur/ are asked about too: either may lead elsewhere.
  bool onLocalDisk = onLocalDisks(maildirPaths(arguments.mailPath, '/'));
  context.onLocalDisk = [onLocalDisk](const std::string&) { return onLocalDisk; };
  context.startHelper = readInHelper;
  // Raw header bytes that are not UTF-8 are read in --charset's charset.
  context.readAhead.rawCharset = options.rawCharset;
  // Values are written in the terminal's codeset, whose locale is loaded
  // before the process gives up opening files: where the mail is read here,
  // only once a message is to be shown; the count shows none.
  auto useLocaleCodeset = [&reportStream, counting] {
    if (!counting) reportStream.setOutputCodeset(outputCodesetFor(localeCodeset()));
  };
  context.confine = [&useLocaleCodeset](const FolderDescriptors& mail, std::span<const int> keep) {
    useLocaleCodeset();
    confineToMail(mail, keep);
  };
  // From then on this process only writes, reads keys and the helper's pipe;
  // the login time was taken before (the C library looks at the time zone's
  // file again at every conversion), and nothing more is opened.
  context.confineToHelper = [keys, &useLocaleCodeset](int input) {
    useLocaleCodeset();
    const int kept[] = {keys, input};
    closeDescriptorsExcept(kept);
    confineReportProcess();
  };
  context.errors = &errorStream;
  // The watching thread ends the process while this one is stuck in a call:
  // nothing may be torn down under it.
  context.endProcess = [&](RunResult result) {
    std::_Exit(exitStatus(result, reportStream, errorStream));
  };
  RunResult result =
      counting ? runCount(arguments, context) : runCheck(options, arguments, context);
  return exitStatus(result, reportStream, errorStream);
}
