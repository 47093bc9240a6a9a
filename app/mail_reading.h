// The one place where a run's mail is opened, for the report and the count
// alike: what the mail path names (a folder of ".CNM" files, a Maildir, an
// MH folder, an mbox) is told here, where it is read (in this process, or
// in a helper process where its file system may go silent), and when the
// process confines itself. The run only takes messages from what it gets.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "console/console_stream.h"
#include "console/keyboard.h"
#include "deadline/folder_watch.h"
#include "helper/read_in_helper.h"
#include "mailfolder/mail_store.h"
#include "readahead/message_source.h"
#include "readahead/read_ahead.h"
#include "threads/watch_thread.h"

// How a run ended: with every message, or without the rest of them when a
// call on the mail did not return within the deadline or its reader ended.
enum class RunResult { complete, incomplete };

// What a run (the check or the count) takes from its caller, so that it runs
// the same against the real terminal and mail or against scripted ones.
struct RunContext {
  // The report, or the count.
  ConsoleStream& report;
  // The keys the report waits for; the count has none.
  KeySource* keys = nullptr;
  std::function<std::tm()> localTime = nullptr;
  // Opens what the mail path names.
  std::function<MailStore(const std::string&)> openStore = nullptr;
  // Called once, right before the first message is read, with the open
  // mail's descriptors (or -1) and `keep`, more descriptors still needed, to
  // give up what the rest of the run never needs: from then on it only
  // reads. Mail without messages never calls it, nor a count that opens no
  // message. May be empty.
  std::function<void(const FolderDescriptors& mail, std::span<const int> keep)> confine = nullptr;
  // In a helper process that reads the mail for this one, the same: it may
  // then read the mail alone (the folder, its subfolders and the files links
  // among its names lead to) and start no thread. May be empty.
  std::function<void(const FolderDescriptors& mail, std::span<const int> keep)> confineHelper =
      nullptr;
  // What `keep` holds where the mail is read in this process (the terminal);
  // a helper keeps its own instead.
  std::vector<int> keptHere = {};
  // How a folder's messages are read ahead of the report.
  ReadAheadPlan readAhead = {};
  // How long one call on the mail may go without an answer before the run
  // ends without it.
  SteadyClock::duration deadline = DEFAULT_DEADLINE;
  // Starts the thread that watches this thread's calls; empty: none.
  ThreadStarter startWatch = startWatchThread;
  // Whether the mail is sure to answer (it is on this machine's disks): the
  // watching thread then starts only when a call may reach beyond it, and no
  // helper is started. Empty: not sure.
  std::function<bool(const std::string&)> onLocalDisk = nullptr;
  // Gives a thread that exists when the process confines itself the same
  // confinement; may be empty.
  std::function<void()> confineThread = nullptr;
  // Starts a process that reads the mail for this one, where the mail is
  // not sure to answer; empty, or no source returned: it is read here. Only
  // while this process has one thread.
  std::function<HelperMessages(const HelperReading&)> startHelper = nullptr;
  // Once a helper reads the mail: this process gives up everything but
  // writing, its keys and `input`, the helper's pipe (-1 for none). May be
  // empty.
  std::function<void(int input)> confineToHelper = nullptr;
  // Where the line about a call that did not return goes; may be null.
  ConsoleStream* errors = nullptr;
  // Called on the watching thread once it has ended the run there, because
  // a call on this thread did not return: ends the process.
  std::function<void(RunResult)> endProcess = nullptr;
};

// The messages of the mail at `mailPath`, opened now. `countOnly`: only
// their number is wanted, and nothing is decoded (a folder of ".CNM" files
// or a Maildir is then only listed). Read here, the calls are watched, and
// `expire` runs on the watching thread with a call that did not return; it
// must end the process. Mail that cannot be opened has no messages.
std::unique_ptr<MessageSource> openMessageSource(const std::string& mailPath, bool countOnly,
                                                 RunContext& context,
                                                 std::function<void(const StuckCall&)> expire);
