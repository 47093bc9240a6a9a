// A reader thread on Windows: console control events come on a thread of the
// system's own, so there is no signal mask to set.
#include "threads/reader_thread.h"

bool startBackgroundThread(std::function<void()> work) {
  return startDetachedThread(std::move(work));
}
