// On POSIX a signal sent to the process goes to a thread that does not block
// it, the watched thread first. Stuck in the kernel, that thread would hold a
// caught signal (Ctrl-C at the summary's prompt) undelivered for as long as
// the call lasts. So the watcher gives the stuck thread a pending signal of
// its own, which makes the kernel pass later ones to another thread, and
// unblocks every signal on itself: the handlers that restore the terminal
// then run on the watcher. A signal whose default action ends the program
// still ends all of it, the stuck thread included where the kernel lets it.
#include <pthread.h>
#include <signal.h>

#include "deadline/folder_watch.h"

namespace {

void ignoreNudge(int) {}

}  // namespace

std::function<void()> signalsToWatcher() {
  pthread_t watched = pthread_self();
  return [watched] {
    // SIGURG's default is to be ignored, and an ignored signal is never
    // pending: it gets a handler that does nothing.
    struct sigaction action {};
    action.sa_handler = ignoreNudge;
    sigemptyset(&action.sa_mask);
    sigaction(SIGURG, &action, nullptr);
    pthread_kill(watched, SIGURG);
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
  };
}
