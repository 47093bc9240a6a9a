#include "app/check_run.h"

#include "app/login_time.h"
#include "app/stuck_call_line.h"
#include "console/page_pause.h"
#include "mailfolder/watched_folder.h"

namespace {

int printValueLine(ConsoleStream& report, const char* label, const std::string& value) {
  // Header values come from strangers' mail and go to a terminal. The entry
  // goes out in one write, at its last line end.
  report.text(label).textMaskingControls(value).lineBreak();
  return 1;
}

// Returns the report lines the opening lines count toward the page: 3, though
// they fill four screen lines.
int printOpeningLines(const CheckArguments& arguments, const std::tm& loginTime,
                      ConsoleStream& report) {
  report.text("Retreiving NewMail information for ")
      .text(arguments.loginName)
      .text(" on ")
      .text(arguments.serverName)
      .lineEnd();
  report.text("Login time - ").text(dateText(loginTime)).lineEnd().lineEnd();
  return 3;
}

// Writes entry `number` from `summary` as the options select; returns the
// number of report lines it counts.
int printEntry(unsigned long number, const MessageSummary& summary, const CheckOptions& options,
               ConsoleStream& report) {
  int lines = 0;
  report.number(number).text(")");
  if (options.showDate) lines += printValueLine(report, "\tDate:\t\t", summary.date);
  if (options.showSubject) lines += printValueLine(report, "\tSubject:\t", summary.subject);
  if (options.showFrom) lines += printValueLine(report, "\tFrom:\t\t", summary.from);
  report.lineEnd();
  return lines + 1;
}

// The folder read in this process: its calls watched, its messages read
// ahead, and the process confined right before the first message is read.
std::unique_ptr<MessageSource> readHere(const CheckOptions& options,
                                        const CheckArguments& arguments, CheckContext& context,
                                        FolderWatch& watch) {
  // A folder on this machine's disks answers or fails: it needs no watching
  // thread until a call may leave it, and this thread may read ahead too.
  bool onLocalDisk = context.onLocalDisk && context.onLocalDisk(arguments.mailPath);
  if (!onLocalDisk) watch.startWatching();

  ReadAheadPlan plan = context.readAhead;
  plan.deadline = context.deadline;
  plan.rawCharset = options.rawCharset;
  plan.helpWhileWaiting = plan.helpWhileWaiting || onLocalDisk;
  std::unique_ptr<MailFolder> folder = openWatchedFolder(context.openFolder, arguments.mailPath);
  FolderDescriptors folderDescriptors = folder ? folder->descriptors() : FolderDescriptors{};
  // Starts no reader yet: they come with the first message read.
  auto messages = std::make_unique<ReadAhead>(std::move(folder), std::move(plan));
  // A message is about to be opened: everything the check needs beyond
  // reading is open now, and the rest is given up, by the watching thread too.
  if (messages->hasNext() && context.confine) {
    context.confine(folderDescriptors);
    watch.confineWatchingThread();
  }
  return messages;
}

}  // namespace

CheckResult runCheck(const CheckOptions& options, const CheckArguments& arguments,
                     CheckContext& context) {
  ConsoleStream& report = context.report;
  Pager pager(options.continuous, report, context.keys);

  std::tm loginTime = context.localTime();
  // Unless they depend on there being mail, the opening lines come before the
  // folder is touched: a folder that does not answer leaves no blank screen.
  bool opened = false;
  auto open = [&] {
    pager.count(printOpeningLines(arguments, loginTime, report));
    opened = true;
  };
  if (!options.hideWhenEmpty) open();

  unsigned long count = 0;
  // Where a call did not return or the reading ended early, the report ends
  // with the entries shown.
  auto endReport = [&](ReadingEnd end, const std::optional<StuckCall>& stuck) {
    if (context.errors != nullptr) {
      printReadingEnd(*context.errors, arguments.mailPath, context.deadline, end, stuck);
    }
    if (opened && !report.failed()) {
      report.text("  ").number(count);
      pager.promptForKey(" New message(s).  Press any key to continue...");
      report.lineEnd().lineEnd();
    }
  };

  // A call stuck on this thread is seen from the watching thread, which
  // ends the check and the process there; this thread goes no further.
  // Where another process reads the folder, this one makes no call on it.
  std::optional<FolderWatch> watch;
  std::unique_ptr<MessageSource> messages = std::move(context.messages);
  if (messages == nullptr) {
    watch.emplace(WatchPlan{context.deadline, context.startWatch, context.confineThread},
                  [&](const StuckCall& stuck) {
                    endReport(ReadingEnd::noAnswer, stuck);
                    if (context.endProcess) context.endProcess(CheckResult::incomplete);
                  });
    messages = readHere(options, arguments, context, *watch);
  }
  // The opening lines for -h wait only for the first answer; a folder held
  // by an earlier run shows them too, with the line that says why.
  if (messages->end() == ReadingEnd::folderHeld && !opened) open();
  if (messages->hasNext() && options.hideWhenEmpty) open();
  // A report that cannot be written ends the check: nothing more is read and
  // nobody is asked for a key in front of a blank screen.
  MessageSummary summary;
  while (!report.failed() && messages->next(summary)) {
    pager.count(printEntry(++count, summary, options, report));
    pager.pauseIfPageFull();
  }
  ReadingEnd end = messages->end();
  std::optional<StuckCall> stuck = messages->stuck();
  // Lets go of the folder, and of readers or the helper without waiting.
  messages.reset();

  endReport(end, stuck);
  return end == ReadingEnd::complete ? CheckResult::complete : CheckResult::incomplete;
}
