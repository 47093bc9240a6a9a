// The platform's write to one of the process's standard descriptors.
#pragma once

#include <cstddef>

#include "console/console_stream.h"

constexpr int STANDARD_OUTPUT = 1;
constexpr int STANDARD_ERROR = 2;

// Writes some of `size` bytes; returns how many, or -1 with `error` set (an
// errno value). A write interrupted by a signal is retried.
long writeSome(int fd, const char* bytes, std::size_t size, int& error);

// The process's standard output and standard error, as the platform gives them.
OutputSink& standardOutputSink();
OutputSink& standardErrorSink();
