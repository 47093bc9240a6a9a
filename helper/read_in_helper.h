// Reading the folder in a helper process, for a folder whose file system may
// stop answering: the process the shell waits for then makes no call on it,
// so that whatever the file system does, the report ends, the key is read and
// the process is gone. The helper lists and reads the folder as the check
// would (read-ahead, read bound, confinement) and hands the summaries over;
// this process decides, from the calls the helper shows it, when one has gone
// unanswered for too long.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "mailfolder/mail_folder.h"
#include "readahead/message_source.h"
#include "readahead/read_ahead.h"

struct HelperReading {
  std::string mailPath;
  std::function<std::unique_ptr<MailFolder>(const std::string&)> openFolder;
  ReadAheadPlan readAhead = {};
  SteadyClock::duration deadline = std::chrono::seconds(5);
  // Only the names are wanted (a count): no message is opened, and each is
  // handed over with empty values.
  bool listOnly = false;
  // In the helper, right before the first message is read, once every
  // thread it uses has started: gives up what the reading never needs,
  // starting threads among it. `keep` are the descriptors it still needs
  // besides the folder's. May be empty.
  std::function<void(const FolderDescriptors& folder, std::span<const int> keep)> confine = nullptr;
  // On each reader thread of the helper, once `confine` has returned and
  // before it reads: what a thread that ran before the confinement must do
  // for itself. May be empty.
  std::function<void()> confineThread = nullptr;
};

struct HelperMessages {
  std::unique_ptr<MessageSource> source;
  // The descriptor this process reads the summaries from: to be kept when
  // others are closed. -1 for none.
  int input = -1;
};

// Starts the helper, unless a helper of an earlier run that was ended still
// waits on the same folder: then a source that ends at once (folderHeld).
// No source where no helper can be started: the folder is then read here.
// Only while this process has a single thread.
HelperMessages readInHelper(const HelperReading& reading);
