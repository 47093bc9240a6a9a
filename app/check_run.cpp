#include "app/check_run.h"

#include "app/login_time.h"
#include "console/page_pause.h"

namespace {

int printValueLine(ConsoleStream& report, const char* label, const std::string& value) {
  // Header values come from strangers' mail and go to a terminal.
  report.text(label).textShown(value).lineEnd();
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

void readMessage(MailFolder& folder, const std::string& name, MessageSummary& summary) {
  // Each entry shows its own message's values, never those of an earlier one.
  summary.date.clear();
  summary.subject.clear();
  summary.from.clear();
  if (auto file = folder.openMessage(name)) readMessageHeaders(*file, summary);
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

int runCheck(CheckOptions& options, const CheckArguments& arguments, CheckContext& context) {
  ConsoleStream& report = context.report;
  MessageSummary summary;
  unsigned long count = 0;
  int linesOnPage = 0;

  std::tm loginTime = context.localTime();
  std::unique_ptr<MailFolder> folder = context.openFolder(arguments.mailPath);
  if (context.confine) context.confine();
  std::string name;
  bool found = folder != nullptr && folder->nextMessage(name);

  if (found || !options.hideWhenEmpty) {
    printOpeningLines(arguments, loginTime, report);
    linesOnPage += 3;
  }
  while (found) {
    ++count;
    readMessage(*folder, name, summary);
    linesOnPage += printEntry(count, summary, options, report);
    pauseIfPageFull(linesOnPage, options.continuous, report, context.keys);
    found = folder->nextMessage(name);
  }
  folder.reset();

  if (count > 0 || !options.hideWhenEmpty) {
    report.text("  ").number(count);
    promptForKey(report, context.keys, " New message(s).  Press any key to continue...");
    report.lineEnd().lineEnd();
  }
  return 0;
}
