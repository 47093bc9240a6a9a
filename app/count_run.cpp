#include "app/count_run.h"

#include "app/stuck_call_line.h"

RunResult runCount(const CheckArguments& arguments, RunContext& context) {
  // A call stuck on this thread is seen from the watching thread, which ends
  // the count and the process there: the count is never written.
  std::unique_ptr<MessageSource> messages =
      openMessageSource(arguments.mailPath, true, context, [&](const StuckCall& stuck) {
        if (context.errors != nullptr) {
          printStuckCall(*context.errors, arguments.mailPath, context.deadline, stuck);
        }
        if (context.endProcess) context.endProcess(RunResult::incomplete);
      });
  std::uint64_t count = messages->countRest();
  ReadingEnd end = messages->end();
  std::optional<StuckCall> stuck = messages->stuck();
  // Written only once the mail is closed: a close that does not return
  // leaves standard output empty.
  messages.reset();
  if (end == ReadingEnd::complete) {
    context.report.number(static_cast<unsigned long>(count)).lineEnd();
    return RunResult::complete;
  }
  if (context.errors != nullptr) {
    printReadingEnd(*context.errors, arguments.mailPath, context.deadline, end, stuck);
  }
  return RunResult::incomplete;
}
