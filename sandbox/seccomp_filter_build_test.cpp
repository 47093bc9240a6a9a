// The filter generator: what it does with a name its libseccomp does not
// know, with a rule libseccomp refuses, and with the process's own ID.
#include "sandbox/seccomp_filter_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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
      {"an unknown name without a number",
       {"not_a_call_yet", Verdict::refuse},
       "does not know the system call not_a_call_yet, and no number is given"},
      {"an argument that no call has",
       {"ioctl", Verdict::allow, ArgumentTest::low32Equals, 9, 1},
       "libseccomp refused the rule for ioctl"},
  };
  for (const Case& c : cases) {
    const SystemCallRule rules[] = {{"read", Verdict::allow}, c.rule};
    BuiltFilter built = buildSeccompFilter(rules);
    EXPECT_NE(built.error.find(c.named), std::string::npos) << c.what << ": " << built.error;
    EXPECT_TRUE(built.instructions.empty()) << c.what;
  }
}

// What a classic BPF program answers for one call: the instructions a
// seccomp filter is made of, run as the kernel runs them.
struct Call {
  std::uint32_t nr;
  std::uint32_t arch;
  std::uint64_t args[6];
};

// What the runner answers where the program itself gives no answer: none of
// them is an action a filter returns.
constexpr std::uint32_t BAD_LOAD = 1, UNKNOWN_INSTRUCTION = 2, RAN_OFF_THE_END = 3;

std::uint32_t answerOf(const std::vector<sock_filter>& program, const Call& call) {
  std::uint32_t words[16] = {call.nr, call.arch, 0, 0};
  for (int i = 0; i < 6; ++i) {
    words[4 + 2 * i] = static_cast<std::uint32_t>(call.args[i]);
    words[5 + 2 * i] = static_cast<std::uint32_t>(call.args[i] >> 32);
  }
  std::uint32_t a = 0;
  for (std::size_t pc = 0; pc < program.size(); ++pc) {
    const sock_filter& i = program[pc];
    switch (i.code) {
      case BPF_LD | BPF_W | BPF_ABS:
        if (i.k % 4 != 0 || i.k / 4 >= 16) return BAD_LOAD;
        a = words[i.k / 4];
        break;
      case BPF_ALU | BPF_AND | BPF_K:
        a &= i.k;
        break;
      case BPF_JMP | BPF_JA:
        pc += i.k;
        break;
      case BPF_JMP | BPF_JEQ | BPF_K:
        pc += a == i.k ? i.jt : i.jf;
        break;
      case BPF_JMP | BPF_JGT | BPF_K:
        pc += a > i.k ? i.jt : i.jf;
        break;
      case BPF_JMP | BPF_JGE | BPF_K:
        pc += a >= i.k ? i.jt : i.jf;
        break;
      case BPF_JMP | BPF_JSET | BPF_K:
        pc += (a & i.k) != 0 ? i.jt : i.jf;
        break;
      case BPF_RET | BPF_K:
        return i.k;
      default:
        return UNKNOWN_INSTRUCTION;
    }
  }
  return RAN_OFF_THE_END;
}

// The program's filter without the tests that always hold answers every
// call as libseccomp's own does: every call number of this architecture and
// a little beyond, with arguments that each of the checks tells apart (the
// terminal's requests, the descriptor commands, the open flags, a thread or a
// process, the descriptor table, this process or another), also with upper
// bits set, and another architecture's entry.
TEST(SeccompFilterBuild, TheShortenedFilterAnswersEveryCallAsTheWholeOne) {
  for (auto rules : {confinedSystemCalls(), helperSystemCalls(), reportSystemCalls()}) {
    BuiltFilter whole = buildSeccompFilter(rules, false);
    BuiltFilter shortened = buildSeccompFilter(rules);
    ASSERT_EQ(whole.error, "");
    ASSERT_EQ(shortened.error, "");
    EXPECT_LT(shortened.instructions.size(), whole.instructions.size());
    std::vector<std::uint64_t> values = {0,
                                         1,
                                         2,
                                         3,
                                         0x400,
                                         0x5401,
                                         0x5402,
                                         0x5412,
                                         0x5413,
                                         0x541b,
                                         0x10000,
                                         0x10100,
                                         0x10011,
                                         0x2000000,
                                         0x7fffffff,
                                         OWN_PROCESS_PLACEHOLDER,
                                         0xffffffff,
                                         ~0ULL,
                                         0x80000000ULL << 32};
    std::size_t tried = 0;
    for (std::uint32_t arch : {0xc000003eU, 0x40000003U}) {
      for (std::uint32_t nr = 0; nr < 480; ++nr) {
        for (std::uint32_t x32 : {0U, 0x40000000U}) {
          for (std::uint64_t value : values) {
            for (std::uint64_t high : {0ULL, 1ULL << 32}) {
              Call call{nr | x32, arch, {value | high, value, value | high, value, value, value}};
              std::uint32_t expected = answerOf(whole.instructions, call);
              ASSERT_GT(expected, RAN_OFF_THE_END)
                  << "the whole filter gave no answer: " << expected;
              ASSERT_EQ(answerOf(shortened.instructions, call), expected)
                  << "call " << call.nr << ", argument " << value << ", upper " << high;
              ++tried;
            }
          }
        }
      }
    }
    EXPECT_GT(tried, 0u);
  }
}

}  // namespace
