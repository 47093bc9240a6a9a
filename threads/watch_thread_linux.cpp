// The watching thread on Linux: made with its signal mask and processor set
// in place, so that it never runs elsewhere, not even to start.
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <cstddef>
#include <memory>
#include <utility>

#include "threads/watch_thread.h"

namespace {

// The thread only sleeps until it may have to end the check; that needs
// little stack.
constexpr std::size_t STACK_BYTES = std::size_t{256} * 1024;

void* run(void* given) {
  std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(given));
  (*work)();
  return nullptr;
}

// The settings a new thread takes from its start, released with the object.
class Attributes {
 public:
  Attributes() { ready_ = pthread_attr_init(&attributes_) == 0; }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  ~Attributes() {
    if (ready_) pthread_attr_destroy(&attributes_);
  }
  pthread_attr_t* get() { return ready_ ? &attributes_ : nullptr; }

 private:
  pthread_attr_t attributes_{};
  bool ready_ = false;
};

bool startThread(const std::function<void()>& work, bool stayHere) {
  Attributes attributes;
  if (attributes.get() == nullptr) return false;
  sigset_t all;
  sigfillset(&all);
  if (pthread_attr_setsigmask_np(attributes.get(), &all) != 0) return false;
  pthread_attr_setdetachstate(attributes.get(), PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(attributes.get(), STACK_BYTES);
  int processor = sched_getcpu();
  cpu_set_t here;
  CPU_ZERO(&here);
  if (stayHere && processor >= 0 && processor < CPU_SETSIZE) {
    CPU_SET(static_cast<std::size_t>(processor), &here);
    pthread_attr_setaffinity_np(attributes.get(), sizeof here, &here);
  }
  auto given = std::make_unique<std::function<void()>>(work);
  pthread_t thread{};
  if (pthread_create(&thread, attributes.get(), run, given.get()) != 0) return false;
  (void)given.release();  // the thread owns it now
  return true;
}

}  // namespace

// Once confined, the process may no longer be allowed to choose processors:
// then the thread starts where the system puts it.
bool startWatchThread(std::function<void()> work) {
  const std::function<void()> kept = std::move(work);
  return startThread(kept, true) || startThread(kept, false);
}
