// Turns the table of rules into a seccomp filter with libseccomp, for the
// architecture that builds the program.
#pragma once

#include <linux/filter.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sandbox/seccomp_rules.h"

// Stands for this process's ID in the built filter until the process loads
// it: above the kernel's largest process ID, so never a real one.
constexpr std::uint32_t OWN_PROCESS_PLACEHOLDER = 0x7ffffff1U;

struct BuiltFilter {
  std::vector<sock_filter> instructions;
  // The instructions that compare with OWN_PROCESS_PLACEHOLDER.
  std::vector<std::size_t> ownProcessAt;
  // Why there is no filter; empty when it was built.
  std::string error;
};

// Every call named answers as its rule says, anything else ENOSYS, and a
// call through another architecture's entry ends the process. A name this
// libseccomp does not know is filtered by its number where the table gives
// one; otherwise, as for any rule libseccomp refuses, there is no filter.
BuiltFilter buildSeccompFilter(std::span<const SystemCallRule> rules);
