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
// `shortened`: without the tests that always hold (withoutAlwaysTrueTests).
BuiltFilter buildSeccompFilter(std::span<const SystemCallRule> rules, bool shortened = true);

// `program` without what libseccomp adds to a rule that compares an
// argument's lower 32 bits: the upper half loaded, masked with 0 and compared
// with 0, which always holds. Every attach compiles each instruction, and
// every call runs some, so they go; the jumps over them are shortened.
std::vector<sock_filter> withoutAlwaysTrueTests(const std::vector<sock_filter>& program);
