// The watching thread elsewhere: a thread as the readers get, blocking every
// signal where there are signals.
#include "threads/reader_thread.h"
#include "threads/watch_thread.h"

bool startWatchThread(std::function<void()> work) {
  return startBackgroundThread(std::move(work));
}
