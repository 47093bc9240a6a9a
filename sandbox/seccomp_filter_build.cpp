/*
 * Turns a table of system call rules into BPF instructions, with libseccomp doing the compiling.
 * Each rule is resolved to a call number and added to one filter; the filter is then exported
 * through a temporary file, optionally shortened, and searched for the comparisons with the
 * process ID placeholder. That search comes last because shortening moves instructions and would
 * make earlier indexes wrong. A failure at any step leaves a text in `error` and no instructions,
 * so callers need to test `error` first.
 */
#include "sandbox/seccomp_filter_build.h"

#include <seccomp.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct FilterRelease {
  void operator()(void* filter) const { seccomp_release(filter); }
};
using Filter = std::unique_ptr<void, FilterRelease>;

// Closing a file made by std::tmpfile also deletes it, so no exit path leaves one behind.
struct FileClose {
  void operator()(std::FILE* file) const { (void)std::fclose(file); }
};

// The architectures whose calls since 5.1 have the numbers of the shared
// table (424 onwards); others (MIPS, x32) add an offset.
bool sharesNumbers(std::uint32_t arch) {
  switch (arch) {
    case SCMP_ARCH_X86_64:
    case SCMP_ARCH_X86:
    case SCMP_ARCH_AARCH64:
    case SCMP_ARCH_ARM:
    case SCMP_ARCH_RISCV64:
    case SCMP_ARCH_PPC:
    case SCMP_ARCH_PPC64:
    case SCMP_ARCH_PPC64LE:
    case SCMP_ARCH_S390:
    case SCMP_ARCH_S390X:
      return true;
    // An architecture not listed counts as not sharing: there an unknown name stops the build,
    // rather than a rule landing on some other call's number.
    default:
      return false;
  }
}

// The call's number here, or the reason there is none.
bool numberOf(const SystemCallRule& rule, int& number, std::string& error) {
  number = seccomp_syscall_resolve_name(rule.name);
  // Only __NR_SCMP_ERROR means an unknown name. A call that libseccomp knows but this architecture
  // lacks gets a different negative number, which is passed on as it is.
  if (number != __NR_SCMP_ERROR) return true;
  if (rule.sharedNumber > 0 && sharesNumbers(seccomp_arch_native())) {
    number = rule.sharedNumber;
    return true;
  }
  error = std::string("this libseccomp does not know the system call ") + rule.name +
          (rule.sharedNumber > 0 ? ", and on this architecture its number is not the shared one"
                                 : ", and no number is given for it");
  return false;
}

// clone takes its flags first, except on s390, where they come second.
unsigned argumentOf(const SystemCallRule& rule) {
  std::uint32_t native = seccomp_arch_native();
  bool s390 = native == SCMP_ARCH_S390X || native == SCMP_ARCH_S390;
  if (s390 && std::strcmp(rule.name, "clone") == 0) return 1;
  return rule.argument;
}

// For SCMP_CMP_MASKED_EQ the third field is the mask and the fourth the value expected after
// masking; for the other operators the third is the value compared and the fourth is unused.
scmp_arg_cmp comparisonOf(ArgumentTest test, unsigned argument, std::uint64_t value) {
  constexpr std::uint64_t LOW32 = 0xffffffffU;
  switch (test) {
    // The upper half is ignored: with value 1, an argument of 0x100000001 matches too.
    case ArgumentTest::low32Equals:
      return {argument, SCMP_CMP_MASKED_EQ, LOW32, value};
    case ArgumentTest::low32IsOwnProcess:
      return {argument, SCMP_CMP_MASKED_EQ, LOW32, OWN_PROCESS_PLACEHOLDER};
    case ArgumentTest::notOwnProcess:
      return {argument, SCMP_CMP_NE, OWN_PROCESS_PLACEHOLDER, 0};
    case ArgumentTest::notZero:
      return {argument, SCMP_CMP_NE, 0, 0};
    case ArgumentTest::equals:
      return {argument, SCMP_CMP_EQ, value, 0};
    case ArgumentTest::notEquals:
      return {argument, SCMP_CMP_NE, value, 0};
    // All the bits of `value` must be set here, and none of them for lacksBits. With value 3, an
    // argument of 1 meets neither test.
    case ArgumentTest::hasBits:
      return {argument, SCMP_CMP_MASKED_EQ, value, value};
    case ArgumentTest::lacksBits:
      return {argument, SCMP_CMP_MASKED_EQ, value, 0};
    case ArgumentTest::none:
      break;
  }
  return {};
}

// Both tests of a rule go into one libseccomp rule, so both must hold for the verdict to apply;
// alternatives need separate rules.
bool addRule(const Filter& filter, const SystemCallRule& rule, std::string& error) {
  int number = 0;
  if (!numberOf(rule, number, error)) return false;
  std::uint32_t action = rule.verdict == Verdict::allow
                             ? SCMP_ACT_ALLOW
                             : SCMP_ACT_ERRNO(static_cast<unsigned>(EPERM));
  int result = 0;
  scmp_arg_cmp comparisons[2] = {};
  unsigned count = 0;
  if (rule.test != ArgumentTest::none) {
    comparisons[count++] = comparisonOf(rule.test, argumentOf(rule), rule.value);
  }
  if (rule.alsoTest != ArgumentTest::none) {
    comparisons[count++] = comparisonOf(rule.alsoTest, rule.alsoArgument, rule.alsoValue);
  }
  if (count == 0) {
    result = seccomp_rule_add(filter.get(), action, number, 0);
  } else {
    result = seccomp_rule_add_array(filter.get(), action, number, count, comparisons);
  }
  if (result == 0) return true;
  // libseccomp returns a negated errno value, hence the minus sign.
  error =
      std::string("libseccomp refused the rule for ") + rule.name + ": " + std::strerror(-result);
  return false;
}

// libseccomp writes to the descriptor, which leaves the file position at the end; without the
// rewind the first read would find nothing. An export without instructions counts as a failure.
bool exportInstructions(const Filter& filter, std::vector<sock_filter>& instructions) {
  std::unique_ptr<std::FILE, FileClose> bytes(std::tmpfile());
  if (!bytes || seccomp_export_bpf(filter.get(), fileno(bytes.get())) != 0) return false;
  std::rewind(bytes.get());
  sock_filter instruction{};
  while (std::fread(&instruction, sizeof instruction, 1, bytes.get()) == 1) {
    instructions.push_back(instruction);
  }
  return !instructions.empty();
}

// A load replaces A and a return ends the run. A jump or an AND could still read the old A, so
// neither counts.
bool loadsA(const sock_filter& instruction) {
  return BPF_CLASS(instruction.code) == BPF_LD || BPF_CLASS(instruction.code) == BPF_RET;
}

}  // namespace

std::vector<sock_filter> withoutAlwaysTrueTests(const std::vector<sock_filter>& program) {
  std::size_t n = program.size();
  // Where each instruction jumps to, and whether any jump lands there.
  std::vector<bool> landedOn(n + 1, false);
  for (std::size_t i = 0; i < n; ++i) {
    const sock_filter& at = program[i];
    if (BPF_CLASS(at.code) != BPF_JMP) continue;
    if (BPF_OP(at.code) == BPF_JA) {
      // Offsets count from the following instruction, hence i + 1. The extra entry at n takes
      // targets past the end.
      landedOn[std::min(n, i + 1 + at.k)] = true;
    } else {
      landedOn[std::min(n, i + 1 + at.jt)] = true;
      landedOn[std::min(n, i + 1 + at.jf)] = true;
    }
  }
  // The upper half loaded, masked with 0 and compared with 0 always goes on
  // to the next instruction, which loads anew or returns: the three are
  // dropped.
  std::vector<bool> dropped(n, false);
  for (std::size_t i = 0; i + 3 < n; ++i) {
    const sock_filter* t = &program[i];
    // The jump's jf does not matter, since 0 always equals 0. A jump landing on the second or
    // third instruction would skip the load, so such a triple stays; one landing on the first may
    // be moved to what follows.
    bool alwaysTrue = t[0].code == (BPF_LD | BPF_W | BPF_ABS) &&
                      t[1].code == (BPF_ALU | BPF_AND | BPF_K) && t[1].k == 0 &&
                      t[2].code == (BPF_JMP | BPF_JEQ | BPF_K) && t[2].k == 0 && t[2].jt == 0 &&
                      !landedOn[i + 1] && !landedOn[i + 2] && loadsA(t[3]);
    if (!alwaysTrue) continue;
    dropped[i] = dropped[i + 1] = dropped[i + 2] = true;
    i += 2;
  }
  // An instruction's new place; a dropped one's is that of the next kept.
  std::vector<std::size_t> placeOf(n + 1, 0);
  // placeOf[i] counts the kept instructions before i. If 1 to 3 of five are dropped, the places
  // are 0, 1, 1, 1, 1, 2.
  for (std::size_t i = 0; i < n; ++i) placeOf[i + 1] = placeOf[i] + (dropped[i] ? 0 : 1);
  auto offset = [&](std::size_t from, std::size_t to) {
    return placeOf[std::min(n, to)] - placeOf[from] - 1;
  };
  std::vector<sock_filter> shorter;
  for (std::size_t i = 0; i < n; ++i) {
    if (dropped[i]) continue;
    sock_filter at = program[i];
    if (BPF_CLASS(at.code) == BPF_JMP) {
      if (BPF_OP(at.code) == BPF_JA) {
        at.k = static_cast<std::uint32_t>(offset(i, i + 1 + at.k));
      } else {
        // In that example a jump from 0 to 4 had offset 3 and now gets 1 - 0 - 1 = 0. Dropping
        // never lengthens a jump, so the result still fits in 8 bits.
        at.jt = static_cast<std::uint8_t>(offset(i, i + 1 + at.jt));
        at.jf = static_cast<std::uint8_t>(offset(i, i + 1 + at.jf));
      }
    }
    shorter.push_back(at);
  }
  return shorter;
}

BuiltFilter buildSeccompFilter(std::span<const SystemCallRule> rules, bool shortened) {
  BuiltFilter built;
  // The default action also answers a call that has rules when none of their tests hold.
  Filter filter(seccomp_init(SCMP_ACT_ERRNO(static_cast<unsigned>(ENOSYS))));
  if (!filter) {
    built.error = "libseccomp could not start a filter";
    return built;
  }
  // A tree instead of a list: fewer comparisons for each call. A call through
  // another architecture's entry (int 0x80, x32) ends every thread at once.
  if (seccomp_attr_set(filter.get(), SCMP_FLTATR_CTL_OPTIMIZE, 2) != 0 ||
      seccomp_attr_set(filter.get(), SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) != 0) {
    built.error = "libseccomp refused the filter's attributes";
    return built;
  }
  bool ownProcessTested = false;
  for (const SystemCallRule& rule : rules) {
    if (!addRule(filter, rule, built.error)) return built;
    ownProcessTested = ownProcessTested || rule.test == ArgumentTest::low32IsOwnProcess ||
                       rule.test == ArgumentTest::notOwnProcess;
  }
  if (!exportInstructions(filter, built.instructions)) {
    built.instructions.clear();
    built.error = "libseccomp could not export the filter";
    return built;
  }
  if (shortened) built.instructions = withoutAlwaysTrueTests(built.instructions);
  for (std::size_t i = 0; i < built.instructions.size(); ++i) {
    const sock_filter& instruction = built.instructions[i];
    // In a jump with a BPF_K source, k is the constant compared with A, so this finds the places
    // where the real process ID must go.
    if (BPF_CLASS(instruction.code) == BPF_JMP && BPF_SRC(instruction.code) == BPF_K &&
        instruction.k == OWN_PROCESS_PLACEHOLDER) {
      built.ownProcessAt.push_back(i);
    }
  }
  // A rule asked for the process ID but no instruction has a place for it, so the filter is
  // discarded.
  if (ownProcessTested && built.ownProcessAt.empty()) {
    built.instructions.clear();
    built.error = "the filter compares with no process ID";
  }
  return built;
}
