// The count for shell prompts and status bars: the number of new messages
// and a newline, nothing else. The folder is listed as the check lists it,
// but no message is opened and no terminal is touched.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/options.h"
#include "console/console_stream.h"
#include "deadline/folder_watch.h"
#include "mailfolder/mail_folder.h"
#include "readahead/message_source.h"
#include "threads/watch_thread.h"

// How a count ended: written, or without it when a call on the folder did not
// return within the deadline.
enum class CountResult { counted, incomplete };

// What the count takes from its caller, so that it runs the same against the
// real folder or against scripted ones.
struct CountContext {
  // Where the count goes.
  ConsoleStream& out;
  std::function<std::unique_ptr<MailFolder>(const std::string&)> openFolder;
  // How long one call on the folder may go without an answer before the
  // count ends without it.
  SteadyClock::duration deadline = DEFAULT_DEADLINE;
  // Starts the thread that watches this thread's calls; empty: none.
  ThreadStarter startWatch = startWatchThread;
  // Whether the folder is sure to answer (it is on this machine's disks): the
  // watching thread then starts only when a call may reach beyond it. Empty:
  // not sure.
  std::function<bool(const std::string&)> onLocalDisk = nullptr;
  // Where the line about a call that did not return goes; may be null.
  ConsoleStream* errors = nullptr;
  // Called on the watching thread once it has given up on a call on this
  // thread: ends the process.
  std::function<void(CountResult)> endProcess = nullptr;
  // The names as another process lists them, where one does (one summary,
  // with empty values, per message): the count then makes no call on the
  // folder itself. Null: the folder is listed here.
  std::unique_ptr<MessageSource> messages = nullptr;
};

// Lists the folder at `arguments.mailPath` and writes the number of new
// messages it holds; a folder that cannot be listed holds none.
CountResult runCount(const CheckArguments& arguments, CountContext& context);
