// A reader thread on POSIX blocks every signal: the handlers that put the
// terminal back run on the thread that owns it, and a signal meant to end the
// program is never spent on a reader. A new thread inherits the mask of the
// thread that starts it, so all signals are blocked around the start.
#include <pthread.h>
#include <signal.h>

#include "threads/reader_thread.h"

bool startBackgroundThread(std::function<void()> work) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  if (pthread_sigmask(SIG_SETMASK, &all, &previous) != 0) return false;
  bool started = startDetachedThread(std::move(work));
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return started;
}
