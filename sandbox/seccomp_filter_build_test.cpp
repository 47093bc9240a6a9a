// The filter generator: what it does with a name its libseccomp does not
// know, with a rule libseccomp refuses, and with the process's own ID.
#include "sandbox/seccomp_filter_build.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Whether the filter compares the call number with `number` anywhere.
bool comparesWith(const BuiltFilter& built, std::uint32_t number) {
  return std::any_of(
      built.instructions.begin(), built.instructions.end(), [&](const sock_filter& i) {
        return BPF_CLASS(i.code) == BPF_JMP && BPF_OP(i.code) == BPF_JEQ && i.k == number;
      });
}

TEST(SeccompFilterBuild, TheProgramsTableBuildsWithTheProcessIdToFillIn) {
  BuiltFilter built = buildSeccompFilter(confinedSystemCalls());
  ASSERT_EQ(built.error, "");
  EXPECT_FALSE(built.instructions.empty());
  ASSERT_FALSE(built.ownProcessAt.empty());
  for (std::size_t at : built.ownProcessAt) {
    ASSERT_LT(at, built.instructions.size());
    EXPECT_EQ(built.instructions[at].k, OWN_PROCESS_PLACEHOLDER);
  }
}

TEST(SeccompFilterBuild, ANameUnknownToLibseccompIsFilteredByItsNumber) {
  const SystemCallRule rules[] = {
      {"read", Verdict::allow}, {"not_a_call_yet", Verdict::refuse, ArgumentTest::none, 0, 0, 987}};
  BuiltFilter built = buildSeccompFilter(rules);
  ASSERT_EQ(built.error, "");
  EXPECT_TRUE(comparesWith(built, 987));
}

TEST(SeccompFilterBuild, NoFilterWhenARuleCannotBeMade) {
  struct Case {
    const char* what;
    SystemCallRule rule;
    const char* named;  // what the error must name
  };
  const Case cases[] = {
      {"an unknown name without a number", {"not_a_call_yet", Verdict::refuse}, "not_a_call_yet"},
      {"an argument that no call has",
       {"ioctl", Verdict::allow, ArgumentTest::low32Equals, 9, 1},
       "ioctl"},
  };
  for (const Case& c : cases) {
    const SystemCallRule rules[] = {{"read", Verdict::allow}, c.rule};
    BuiltFilter built = buildSeccompFilter(rules);
    EXPECT_NE(built.error.find(c.named), std::string::npos) << c.what << ": " << built.error;
    EXPECT_TRUE(built.instructions.empty()) << c.what;
  }
}

}  // namespace
