#include "app/count_run.h"

#include "app/stuck_call_line.h"
#include "mailfolder/watched_folder.h"

namespace {

// Counts what another process lists; nothing is written unless it listed
// the whole folder.
CountResult countHanded(const CheckArguments& arguments, CountContext& context) {
  MessageSource& messages = *context.messages;
  unsigned long count = 0;
  MessageSummary summary;
  while (messages.next(summary)) ++count;
  ReadingEnd end = messages.end();
  if (end == ReadingEnd::complete) {
    context.out.number(count).lineEnd();
    return CountResult::counted;
  }
  if (context.errors != nullptr) {
    printReadingEnd(*context.errors, arguments.mailPath, context.deadline, end, messages.stuck());
  }
  return CountResult::incomplete;
}

}  // namespace

CountResult runCount(const CheckArguments& arguments, CountContext& context) {
  if (context.messages != nullptr) return countHanded(arguments, context);
  // A call stuck on this thread is seen from the watching thread, which ends
  // the count and the process there: the count is never written.
  FolderWatch watch(WatchPlan{context.deadline, context.startWatch}, [&](const StuckCall& stuck) {
    if (context.errors != nullptr) {
      printStuckCall(*context.errors, arguments.mailPath, context.deadline, stuck);
    }
    if (context.endProcess) context.endProcess(CountResult::incomplete);
  });
  // A folder on this machine's disks answers or fails: it needs no watching
  // thread until a call may leave it (a link's target).
  if (!(context.onLocalDisk && context.onLocalDisk(arguments.mailPath))) watch.startWatching();

  unsigned long count = 0;
  {
    std::unique_ptr<MailFolder> folder = openWatchedFolder(context.openFolder, arguments.mailPath);
    // The folder's own rules decide what is new mail, as for the report.
    std::string name;
    while (folder != nullptr && folder->nextMessage(name)) ++count;
  }
  // Written only once the folder is closed: a close that does not return
  // leaves standard output empty.
  context.out.number(count).lineEnd();
  return CountResult::counted;
}
