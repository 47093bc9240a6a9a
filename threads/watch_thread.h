// Starting the thread that watches the check's file-system calls.
#pragma once

#include <functional>

// Starts `work` on a thread that is never joined and blocks every signal;
// false when the system gives no thread. Where the platform lets it, the
// thread stays on the processor the caller runs on: it only sleeps, and a
// thread woken on another processor costs every run far more than it uses.
bool startWatchThread(std::function<void()> work);
