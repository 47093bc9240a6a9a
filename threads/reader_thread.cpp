#include "threads/reader_thread.h"

#include <system_error>
#include <thread>

bool startDetachedThread(std::function<void()> work) {
  try {
    std::thread(std::move(work)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;  // out of threads or memory: the caller reads without help
  }
}
