// Windows has no fork: the folder is read in the process, watched by a thread.
#include "threads/helper_process.h"

std::unique_ptr<SharedMemory> SharedMemory::make(std::size_t) {
  return nullptr;
}

SharedMemory::~SharedMemory() = default;

std::unique_ptr<HelperProcess> HelperProcess::start(const std::function<void(int)>&, int) {
  return nullptr;
}

HelperProcess::~HelperProcess() = default;
