// Waiting on one file descriptor, the way that works on this system for
// terminals as well as pipes.
#pragma once

// Waits until `fd` can be read (or, with `forWriting`, written) or until
// `timeoutMs` passes (negative: no limit). Returns false only when the time
// ran out: an error or a hang-up counts as ready, for the read or write that
// follows to report it.
bool waitForDescriptor(int fd, bool forWriting, int timeoutMs);
