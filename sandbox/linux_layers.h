// The layers of the confinement on Linux, each best effort: true when the
// kernel took it.
#pragma once

#include <span>

#include "sandbox/landlock_rights.h"

// The Landlock version the running kernel has; less than 1 without Landlock.
long landlockVersionOfKernel();

// Landlock, with what version `abi` knows: nothing can be written, made,
// removed, renamed, linked, truncated or run; only reading is left, and not
// under /dev; no TCP, no requests on devices opened from now on, no signals
// or abstract local sockets beyond the process. From version 8 on every
// thread takes it; before, only the calling one and those it starts later.
// `readFolder` (-1: none) gets a rule of its own for the reading already
// granted above it, unless it lies under /dev.
bool restrictWithLandlock(long abi, int readFolder = -1);
// The same with `rights` chosen by the caller (to measure what each costs).
bool restrictWithLandlock(const landlock::Rights& rights, int readFolder = -1);
// The same, but reading is granted beneath `folders` only (never under /dev)
// and of each regular file of `files`: for a helper that reads one folder.
bool restrictReadingTo(long abi, std::span<const int> folders, std::span<const int> files);

// The same ruleset for the calling thread; false before restrictWithLandlock
// has succeeded.
bool restrictCallingThreadWithLandlock();

// seccomp: only the calls the check makes once it only reads; every thread.
bool allowOnlyCheckSystemCalls();
// seccomp: the same but starting a thread, for a helper that started its
// threads before.
bool allowOnlyHelperSystemCalls();
// seccomp: only the calls of a process that shows a report another reads.
bool allowOnlyReportSystemCalls();

// The address space bounded, soft and hard limit alike, to what is mapped now
// and `more` bytes: false where it is left unbounded (a build whose
// sanitizer reserves terabytes) or the kernel refused.
bool limitAddressSpace(unsigned long long more);

// Whether that filter refuses every way to truncate a file (truncate,
// ftruncate, creat, opening with O_TRUNC): true where this build has one and
// the running kernel takes seccomp filters from this process.
bool filterRefusesTruncating();
