// Builds the program's seccomp filter with libseccomp, when the program is
// built, and writes it as a C++ header of BPF instructions: at every run the
// program then loads it with one system call, instead of paying for
// libseccomp's set-up, rule building and compiling at every login.
//
// The filter is a deny-list whose calls fail with an error, on top of a
// default that allows. An allow-list that kills would end the check the day
// the C library takes up a new system call.
//
//   seccomp_filter_generate OUTPUT.h
#include <linux/filter.h>
#include <sched.h>
#include <seccomp.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Denial {
  const char* call;
  std::uint32_t error;
};

constexpr Denial DENIED[] = {
    // No other program: nothing a message holds can be run.
    {"execve", EPERM},
    {"execveat", EPERM},
    // No new process; clone for a thread is allowed, by the rule below.
    {"fork", EPERM},
    {"vfork", EPERM},
    // clone3 passes its flags in memory a filter cannot read; with ENOSYS the
    // C library falls back to clone, whose flags it can.
    {"clone3", ENOSYS},
    // No network, and no local sockets either.
    {"socket", EPERM},
    {"connect", EPERM},
    {"bind", EPERM},
    {"listen", EPERM},
    {"accept", EPERM},
    {"accept4", EPERM},
    // Other processes' memory.
    {"ptrace", EPERM},
    {"process_vm_readv", EPERM},
    {"process_vm_writev", EPERM},
    // The system's own set-up.
    {"mount", EPERM},
    {"umount2", EPERM},
    {"unshare", EPERM},
    {"setns", EPERM},
    {"bpf", EPERM},
    {"keyctl", EPERM},
};

struct FilterRelease {
  void operator()(void* filter) const { seccomp_release(filter); }
};
using Filter = std::unique_ptr<void, FilterRelease>;

// clone without CLONE_THREAD makes a process. Its flags are the first
// argument, except on s390, where they are the second.
bool denyNewProcesses(const Filter& filter) {
  std::uint32_t native = seccomp_arch_native();
  unsigned int flagsArgument = native == SCMP_ARCH_S390X || native == SCMP_ARCH_S390 ? 1 : 0;
  scmp_arg_cmp notThread{flagsArgument, SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0};
  int clone = seccomp_syscall_resolve_name("clone");
  return clone != __NR_SCMP_ERROR &&
         seccomp_rule_add_array(filter.get(), SCMP_ACT_ERRNO(EPERM), clone, 1, &notThread) == 0;
}

// Calls made through another architecture's entry (32-bit calls from a
// 64-bit process) end the process: nothing in the check makes them.
Filter buildFilter() {
  Filter filter(seccomp_init(SCMP_ACT_ALLOW));
  if (!filter) return nullptr;
  // A tree instead of a list: fewer comparisons for each allowed call.
  (void)seccomp_attr_set(filter.get(), SCMP_FLTATR_CTL_OPTIMIZE, 2);
  for (const Denial& denial : DENIED) {
    int call = seccomp_syscall_resolve_name(denial.call);
    // A name this libseccomp does not know: a call newer than it.
    if (call == __NR_SCMP_ERROR) continue;
    if (seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(denial.error), call, 0) != 0) return nullptr;
  }
  if (!denyNewProcesses(filter)) return nullptr;
  return filter;
}

// The filter's instructions, as seccomp_export_bpf writes them.
bool exportInstructions(const Filter& filter, std::vector<sock_filter>& instructions) {
  std::FILE* bytes = std::tmpfile();
  if (bytes == nullptr) return false;
  bool exported = seccomp_export_bpf(filter.get(), fileno(bytes)) == 0;
  std::rewind(bytes);
  sock_filter instruction{};
  while (exported && std::fread(&instruction, sizeof instruction, 1, bytes) == 1) {
    instructions.push_back(instruction);
  }
  (void)std::fclose(bytes);  // a temporary file, read to its end already
  return exported && !instructions.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Filter filter = buildFilter();
  std::vector<sock_filter> instructions;
  if (!filter || !exportInstructions(filter, instructions)) {
    (void)std::fputs("seccomp_filter_generate: libseccomp could not build the filter\n", stderr);
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  bool written =
      std::fprintf(out,
                   "// Made by sandbox/seccomp_filter_generate.cpp when the program was built.\n"
                   "#pragma once\n\n#include <linux/filter.h>\n\n"
                   "constexpr sock_filter SECCOMP_FILTER[] = {\n") > 0;
  for (const sock_filter& i : instructions) {
    written = written &&
              std::fprintf(out, "    {0x%04x, %u, %u, 0x%08x},\n", i.code, i.jt, i.jf, i.k) > 0;
  }
  written = written && std::fputs("};\n", out) >= 0;
  return std::fclose(out) == 0 && written ? 0 : 1;
}
