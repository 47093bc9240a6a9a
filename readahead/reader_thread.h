// Starting a reader thread; the platform files add what the platform needs.
#pragma once

#include <functional>

// Starts `work` on a new thread that is never joined; false when the system
// gives no thread.
bool startDetachedThread(std::function<void()> work);
