#include "app/check_run.h"

#include "app/login_time.h"
#include "app/stuck_call_line.h"
#include "console/page_pause.h"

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

}  // namespace

RunResult runCheck(const CheckOptions& options, const CheckArguments& arguments,
                   RunContext& context) {
  ConsoleStream& report = context.report;
  Pager pager(options.continuous, report, *context.keys);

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
  std::unique_ptr<MessageSource> messages =
      openMessageSource(arguments.mailPath, false, context, [&](const StuckCall& stuck) {
        endReport(ReadingEnd::noAnswer, stuck);
        if (context.endProcess) context.endProcess(RunResult::incomplete);
      });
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
  return end == ReadingEnd::complete ? RunResult::complete : RunResult::incomplete;
}
