// The platform's write to one of the process's standard descriptors.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/console_stream.h"

constexpr int STANDARD_OUTPUT = 1;
constexpr int STANDARD_ERROR = 2;

// One write of some of `size` bytes; returns how many, or -1 with `error` set
// (an errno value, EINTR and EAGAIN included).
long writeSome(int fd, const char* bytes, std::size_t size, int& error);

// Waits until `fd`, which answered EAGAIN, can take more; false where the
// platform has no such wait, and the write counts as failed.
bool waitUntilWritable(int fd);

// Writes all of `bytes` to `fd`: interrupted, short and would-block writes go
// on with the rest. False with `error` set at the first real error.
bool writeAll(int fd, std::string_view bytes, int& error);

// The process's standard output and standard error, as the platform gives them.
OutputSink& standardOutputSink();
OutputSink& standardErrorSink();
