#include "app/check_run.h"

#include "app/login_time.h"
#include "console/page_pause.h"

namespace {

int printValueLine(ConsoleStream& report, const char* label, const std::string& value) {
  // Header values come from strangers' mail and go to a terminal. The entry
  // goes out in one write, at its last line end.
  report.text(label).textMaskingControls(value).lineBreak();
  return 1;
}

void printOpeningLines(const CheckArguments& arguments, const std::tm& loginTime,
                       ConsoleStream& report) {
  report.text("Retreiving NewMail information for ")
      .text(arguments.loginName)
      .text(" on ")
      .text(arguments.serverName)
      .lineEnd();
  report.text("Login time - ").text(dateText(loginTime)).lineEnd().lineEnd();
}

}  // namespace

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

int runCheck(const CheckOptions& options, const CheckArguments& arguments, CheckContext& context) {
  ConsoleStream& report = context.report;
  Pager pager(options.continuous, report, context.keys);

  std::tm loginTime = context.localTime();
  std::unique_ptr<MailFolder> folder = context.openFolder(arguments.mailPath);
  int folderDescriptor = folder ? folder->descriptor() : -1;
  // Starts no reader yet: they come with the first message read.
  auto messages = std::make_unique<ReadAhead>(std::move(folder), context.readAhead);
  bool hasMail = messages->hasNext();
  // A message is about to be opened: everything the check needs beyond
  // reading is open now, and the rest is given up.
  if (hasMail && context.confine) context.confine(folderDescriptor);

  if (hasMail || !options.hideWhenEmpty) {
    printOpeningLines(arguments, loginTime, report);
    pager.count(3);
  }
  // A report that cannot be written ends the check: nothing more is read and
  // nobody is asked for a key in front of a blank screen.
  MessageSummary summary;
  unsigned long count = 0;
  while (!report.failed() && messages->next(summary)) {
    pager.count(printEntry(++count, summary, options, report));
    pager.pauseIfPageFull();
  }
  // Lets go of the folder, and of readers without waiting for them.
  messages.reset();

  if ((count > 0 || !options.hideWhenEmpty) && !report.failed()) {
    report.text("  ").number(count);
    pager.promptForKey(" New message(s).  Press any key to continue...");
    report.lineEnd().lineEnd();
  }
  return 0;
}
