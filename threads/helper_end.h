// How a helper process ends with the process that started it, and how it lets
// go of what it inherited: the platform's part of threads/helper_process.
#pragma once

// In the helper, first thing: the system ends it when `parent` ends. False
// where `parent` has ended already.
bool endWithParent(int parent);
// In the starting process, when it no longer needs the helper.
void endHelper(int pid);
// In the helper: closes every descriptor above 2 but `keep` and `alsoKeep`
// (-1 for none).
void closeDescriptorsBut(int keep, int alsoKeep);
