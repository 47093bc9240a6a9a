// The seccomp filter on Linux, built with libseccomp: a deny-list whose
// calls fail with an error, on top of a default that allows. An allow-list
// that kills would end the check the day the C library takes up a new
// system call.
#include <sched.h>
#include <seccomp.h>

#include <cerrno>
#include <cstdint>
#include <memory>

#include "sandbox/linux_layers.h"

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
    // What Landlock leaves open: a file's mode, owner, times and extended
    // attributes, and truncating by name on kernels before its third version.
    {"chmod", EPERM},
    {"fchmod", EPERM},
    {"fchmodat", EPERM},
    {"chown", EPERM},
    {"fchown", EPERM},
    {"lchown", EPERM},
    {"fchownat", EPERM},
    {"utime", EPERM},
    {"utimes", EPERM},
    {"futimesat", EPERM},
    {"utimensat", EPERM},
    {"setxattr", EPERM},
    {"lsetxattr", EPERM},
    {"fsetxattr", EPERM},
    {"removexattr", EPERM},
    {"lremovexattr", EPERM},
    {"fremovexattr", EPERM},
    {"truncate", EPERM},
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

}  // namespace

bool denySystemCalls() {
  // Calls made through another architecture's entry (32-bit calls from a
  // 64-bit process) end the process: nothing in the check makes them.
  Filter filter(seccomp_init(SCMP_ACT_ALLOW));
  if (!filter) return false;
  // A tree instead of a list: fewer comparisons for each allowed call.
  (void)seccomp_attr_set(filter.get(), SCMP_FLTATR_CTL_OPTIMIZE, 2);
  // Threads already running, should there be any, take the filter too.
  if (seccomp_attr_set(filter.get(), SCMP_FLTATR_CTL_TSYNC, 1) != 0) return false;
  for (const Denial& denial : DENIED) {
    int call = seccomp_syscall_resolve_name(denial.call);
    // A name this libseccomp does not know: a call newer than it.
    if (call == __NR_SCMP_ERROR) continue;
    if (seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(denial.error), call, 0) != 0) return false;
  }
  if (!denyNewProcesses(filter)) return false;
  return seccomp_load(filter.get()) == 0;
}
