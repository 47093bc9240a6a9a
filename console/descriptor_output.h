// The platform's write to one of the process's standard descriptors.
#pragma once

#include <cstddef>

#include "console/console_stream.h"

constexpr int STANDARD_OUTPUT = 1;
constexpr int STANDARD_ERROR = 2;

// One write of some of `size` bytes; returns how many, or -1 with `error` set
// (an errno value, EINTR and EAGAIN included).
long writeSome(int fd, const char* bytes, std::size_t size, int& error);

// Waits until `fd`, which answered EAGAIN, can take more; false where the
// platform has no such wait, and the write counts as failed.
bool waitUntilWritable(int fd);

// The process's standard output and standard error, as the platform gives them.
OutputSink& standardOutputSink();
OutputSink& standardErrorSink();
