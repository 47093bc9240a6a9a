// The system calls the confined process may make, as a table that the filter
// generator turns into a seccomp filter.
#pragma once

#include <cstdint>
#include <span>

// What the filter answers a call with.
enum class Verdict {
  allow,
  refuse,  // EPERM: only where a caller must see another answer than ENOSYS
};

// How a rule looks at one argument of the call. The kernel reads a request,
// a command or a process ID as 32 bits: only those are compared.
enum class ArgumentTest {
  none,               // the call whatever its arguments
  low32Equals,        // the argument's low 32 bits equal `value`
  low32IsOwnProcess,  // the argument's low 32 bits are this process's ID
  notOwnProcess,      // the argument, all 64 bits, is not this process's ID
  notZero,            // the argument, all 64 bits, is not 0
  equals,             // the argument, all 64 bits, equals `value`
  notEquals,          // the argument, all 64 bits, is not `value`
  hasBits,            // every bit of `value` is set in the argument
  lacksBits,          // no bit of `value` is set in the argument
};

struct SystemCallRule {
  const char* name;
  Verdict verdict;
  ArgumentTest test = ArgumentTest::none;
  unsigned argument = 0;
  std::uint64_t value = 0;
  // The call's number in the table that every architecture shares since
  // 5.1, for a name older libseccomp releases do not know; 0: none needed.
  int sharedNumber = 0;
  // A second argument the call must also pass, where one is not enough.
  ArgumentTest alsoTest = ArgumentTest::none;
  unsigned alsoArgument = 0;
  std::uint64_t alsoValue = 0;
};

// Everything not in the table answers ENOSYS, as on a kernel that lacks the
// call, so that the C library falls back where it can.
std::span<const SystemCallRule> confinedSystemCalls();

// The same for a helper process that reads the folder for another: it
// starts every thread it uses before it confines itself, so no thread or
// process can be started after.
std::span<const SystemCallRule> helperSystemCalls();

// The same for a process that shows the report of a folder another process
// reads: far fewer calls, no open among them.
std::span<const SystemCallRule> reportSystemCalls();
