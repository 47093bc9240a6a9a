// How a helper process ends with the process that started it: the
// platform's part of threads/helper_process.
#pragma once

// In the helper, first thing: the system ends it when `parent` ends. False
// where `parent` has ended already.
bool endWithParent(int parent);
// In the starting process, when it no longer needs the helper.
void endHelper(int pid);
