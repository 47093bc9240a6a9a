// Starting the program's background threads (readers, the watching thread, an
// mbox's range scanners): a thread that is never joined. The platform files
// add what the platform needs.
#pragma once

#include <functional>

// Starts `work` on a thread of its own that is never joined; false when no
// thread can be started.
using ThreadStarter = std::function<bool(std::function<void()> work)>;

// The platform's starter: on POSIX the new thread blocks every signal, so that
// signals are handled on the thread that owns the terminal.
bool startBackgroundThread(std::function<void()> work);

// On a thread just started, in a process that bounds its address space
// later: the memory this thread allocates from is set aside now. The C
// library may reserve a region for each thread as it first allocates (glibc:
// 64 MiB), which a bound set before would refuse.
void setAsideThreadMemory();

// The plain start the platform starters build on; false when the system gives
// no thread.
bool startDetachedThread(std::function<void()> work);
