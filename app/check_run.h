// One check of the new-mail folder, from the opening lines to the summary.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "app/options.h"
#include "console/console_stream.h"
#include "console/keyboard.h"
#include "deadline/folder_watch.h"
#include "headers/message_headers.h"
#include "mailfolder/mail_folder.h"
#include "readahead/message_source.h"
#include "readahead/read_ahead.h"
#include "threads/watch_thread.h"

// How a check ended: with every message, or without the rest of them when a
// call on the folder or a message did not return within the deadline.
enum class CheckResult { complete, incomplete };

// What the check takes from its caller, so that it runs the same against the
// real terminal and folder or against scripted ones.
struct CheckContext {
  ConsoleStream& report;
  KeySource& keys;
  std::function<std::tm()> localTime;
  std::function<std::unique_ptr<MailFolder>(const std::string&)> openFolder;
  // Called once, right before the first message is read, with the open
  // folder's descriptors (or -1), to give up what the rest of the check never
  // needs: from then on it only reads. A folder without messages never calls
  // it. May be empty.
  std::function<void(const FolderDescriptors& folder)> confine = nullptr;
  // How the folder's messages are read ahead of the report.
  ReadAheadPlan readAhead = {};
  // How long one call on the folder or a message may go without an answer
  // before the check ends without it.
  SteadyClock::duration deadline = DEFAULT_DEADLINE;
  // Starts the thread that watches this thread's calls; empty: none.
  ThreadStarter startWatch = startWatchThread;
  // Whether the folder is sure to answer (it is on this machine's disks): the
  // watching thread then starts only when a call may reach beyond it. Empty:
  // not sure.
  std::function<bool(const std::string&)> onLocalDisk = nullptr;
  // Gives a thread that exists when the process confines itself the same
  // confinement; may be empty.
  std::function<void()> confineThread = nullptr;
  // Where the line about a call that did not return goes; may be null.
  ConsoleStream* errors = nullptr;
  // Called on the watching thread once it has ended the check there, because
  // a call on this thread did not return: ends the process.
  std::function<void(CheckResult)> endProcess = nullptr;
  // The messages as another process reads them, where one does: the check
  // then makes no call on the folder itself, and opens, watches and confines
  // nothing (the caller has). Null: the folder is read here.
  std::unique_ptr<MessageSource> messages = nullptr;
};

// Runs the whole check.
CheckResult runCheck(const CheckOptions& options, const CheckArguments& arguments,
                     CheckContext& context);
