// Reading the folder in a helper process, for a folder whose file system may
// stop answering: the process the shell waits for then makes no call on it,
// so that whatever the file system does, the report ends, the key is read and
// the process is gone. The helper reads the mail as the check would (it is
// given the function that opens it) and hands the summaries over, or for a
// count only their number;
// this process decides, from the calls the helper shows it, when one has gone
// unanswered for too long.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "deadline/call_board.h"
#include "readahead/message_source.h"

// What the reading in the helper is given: the board its calls are shown on
// (by readers too), and the descriptors its confinement must keep besides
// the mail's.
struct HelperSide {
  CallBoard* board = nullptr;
  std::span<const int> keep;
  // Hands over the number of names a folder was listed with, before any
  // message is read: no more summaries are taken. Empty for none.
  std::function<void(std::uint32_t names)> listed;
};

struct HelperReading {
  // The mail path, as the mark on it is told.
  std::string mailPath;
  SteadyClock::duration deadline = std::chrono::seconds(5);
  // Only the number is wanted (a count): it comes in the end record, with no
  // summary before it.
  bool countOnly = false;
  // In the helper: opens the mail and gives its messages, confining the
  // helper right before the first is read, once every thread it uses has
  // started (it may start none after).
  std::function<std::unique_ptr<MessageSource>(const HelperSide& side)> openSource;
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
