#include "app/count_run.h"

#include "app/stuck_call_line.h"
#include "deadline/watched_folder.h"

CountResult runCount(const CheckArguments& arguments, CountContext& context) {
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
