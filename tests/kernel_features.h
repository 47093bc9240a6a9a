// What the running Linux kernel offers for confinement, asked directly of the
// kernel, so that a test skips only where the feature is really absent.
#pragma once

#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>

#ifndef LANDLOCK_CREATE_RULESET_VERSION
#define LANDLOCK_CREATE_RULESET_VERSION (1U << 0)
#endif
#ifndef __NR_landlock_create_ruleset
#define __NR_landlock_create_ruleset 444
#endif

// Landlock's ABI version, or less than 1 where the kernel lacks it or has it
// switched off.
inline long landlockVersion() {
  return syscall(__NR_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
}

// A kernel with seccomp filters reads the filter given and fails on a null one
// with EFAULT; without them the request itself is invalid.
inline bool kernelHasSeccompFilters() {
  return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, nullptr) == -1 && errno == EFAULT;
}
