#include "threads/reader_thread.h"

#include <cstdlib>
#include <system_error>
#include <thread>

void setAsideThreadMemory() {
  // Kept where the compiler cannot see it unused, so that it is made.
  void* volatile block = std::malloc(64);
  std::free(block);
}

bool startDetachedThread(std::function<void()> work) {
  try {
    std::thread(std::move(work)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;  // out of threads or memory: the caller reads without help
  }
}
