// On Windows console control events come on a thread of the system's own:
// nothing needs to move to the watcher.
#include "deadline/folder_watch.h"

std::function<void()> signalsToWatcher() {
  return [] {};
}
