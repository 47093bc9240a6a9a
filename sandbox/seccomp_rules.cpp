// The confined process's system calls: what the check needs once it only
// reads (the messages, the terminal's modes and size, waiting, time, memory,
// threads, signals to itself, its end). Nothing else is named: every other
// call, and every other argument of a call checked by its argument, answers
// ENOSYS, which is refusal enough. Nothing here falls back on ENOSYS to a
// call that is allowed, but for clone3 to clone, which is meant; a named
// refusal would only lengthen the filter that every call runs through and
// that the first message pays to attach.
#include "sandbox/seccomp_rules.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>

#include <iterator>

namespace {

constexpr Verdict A = Verdict::allow;
using T = ArgumentTest;

// An open that writes, makes or truncates (O_TMPFILE takes O_WRONLY or O_RDWR).
constexpr std::uint64_t OPEN_TO_CHANGE = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC;

// Advice on memory, but never a page poisoned or taken offline (100, 101),
// which a process run by root could do to the machine's memory, and to the
// board the two processes share: the advice below 64, and the guard pages
// (102, 103) that newer C libraries lay around thread stacks. The kernel
// reads the advice as 32 bits.
constexpr SystemCallRule MADVISE_BELOW_64 = {"madvise", Verdict::allow, ArgumentTest::lacksBits, 2,
                                             0xFFFFFFC0U};
constexpr SystemCallRule MADVISE_GUARD_INSTALL = {"madvise", Verdict::allow,
                                                  ArgumentTest::low32Equals, 2, 102};
constexpr SystemCallRule MADVISE_GUARD_REMOVE = {"madvise", Verdict::allow,
                                                 ArgumentTest::low32Equals, 2, 103};

constexpr SystemCallRule RULES[] = {
    // Reading the messages and the folder, writing the report.
    {"read", A},
    {"readv", A},
    {"pread64", A},
    {"preadv", A},
    {"preadv2", A},
    {"write", A},
    {"writev", A},
    {"close", A},
    // Opening only to read, so that neither writing nor truncating depends on
    // the kernel's Landlock version.
    {"open", A, T::lacksBits, 1, OPEN_TO_CHANGE},
    {"openat", A, T::lacksBits, 2, OPEN_TO_CHANGE},
    {"fstat", A},
    {"stat", A},
    {"lstat", A},
    {"newfstatat", A},
    {"statx", A},
    {"lseek", A},
    {"getdents", A},
    {"getdents64", A},
    {"fadvise64", A},
    {"readahead", A},
    // Waiting for a key or a reader, and the time.
    {"poll", A},
    {"ppoll", A},
    {"select", A},
    {"pselect6", A},
    {"nanosleep", A},
    {"clock_nanosleep", A},
    {"clock_gettime", A},
    {"clock_getres", A},
    {"gettimeofday", A},
    {"time", A},
    {"sched_yield", A},
    {"restart_syscall", A},
    // Memory, futexes and threads.
    {"mmap", A},
    {"munmap", A},
    {"mremap", A},
    {"mprotect", A},
    {"brk", A},
    MADVISE_BELOW_64,
    MADVISE_GUARD_INSTALL,
    MADVISE_GUARD_REMOVE,
    {"futex", A},
    {"set_robust_list", A},
    {"rseq", A},
    {"sched_getaffinity", A},
    {"getrandom", A},
    {"gettid", A},
    {"getpid", A},
    {"exit", A},
    {"exit_group", A},
    // A reader's own descriptor table, and nothing else to unshare.
    {"unshare", A, T::equals, 0, CLONE_FILES},
    // Signals: handlers and masks, and sending only to itself.
    {"rt_sigaction", A},
    {"rt_sigprocmask", A},
    {"rt_sigreturn", A},
    {"sigaltstack", A},
    {"rt_sigsuspend", A},
    {"kill", A, T::low32IsOwnProcess, 0},
    {"tgkill", A, T::low32IsOwnProcess, 0},
    // Limits: its own (0 is the calling process), read only: a helper run by
    // root could otherwise lift the hard limit on its address space.
    {"prlimit64", A, T::low32Equals, 0, 0, 0, T::equals, 2, 0},
    // A thread that existed before confinement confines itself: both calls
    // only ever take rights away.
    {"landlock_restrict_self", A, T::none, 0, 0, 446},
    {"prctl", A, T::low32Equals, 0, PR_SET_NO_NEW_PRIVS},
    {"prctl", A, T::low32Equals, 0, PR_GET_NO_NEW_PRIVS},
    // The terminal: its modes and size; no other request.
    {"ioctl", A, T::low32Equals, 1, TCGETS},
    {"ioctl", A, T::low32Equals, 1, TCSETS},
    {"ioctl", A, T::low32Equals, 1, TCSETSW},
    {"ioctl", A, T::low32Equals, 1, TCSETSF},
    {"ioctl", A, T::low32Equals, 1, TIOCGWINSZ},
    // Descriptor flags, never the open file's shared status flags, its owner,
    // leases, notices, locks or seals.
    {"fcntl", A, T::low32Equals, 1, F_GETFD},
    {"fcntl", A, T::low32Equals, 1, F_SETFD},
    {"fcntl", A, T::low32Equals, 1, F_GETFL},
    {"fcntl", A, T::low32Equals, 1, F_DUPFD_CLOEXEC},
    // Last, so that the helper's table is the rest: a thread, never a
    // process. clone3 passes its flags in memory that a filter cannot read:
    // it answers ENOSYS and the C library uses clone.
    {"clone", A, T::hasBits, 0, CLONE_THREAD},
};

// The process that shows the report while a helper reads the folder: it
// writes, reads keys and the helper's pipe, waits, keeps the terminal's modes
// and its signals, and ends. Nothing else, opening included, and no look at
// a path either (stat, which Landlock does not cover, could wait on a file
// system that went silent); every call not named answers ENOSYS.
constexpr SystemCallRule REPORT_RULES[] = {
    {"read", A},
    {"write", A},
    {"writev", A},
    {"close", A},
    {"poll", A},
    {"ppoll", A},
    {"select", A},
    {"pselect6", A},
    {"nanosleep", A},
    {"clock_nanosleep", A},
    {"clock_gettime", A},
    {"gettimeofday", A},
    {"restart_syscall", A},
    {"mmap", A},
    {"munmap", A},
    {"mremap", A},
    {"brk", A},
    MADVISE_BELOW_64,
    MADVISE_GUARD_INSTALL,
    MADVISE_GUARD_REMOVE,
    {"futex", A},
    {"getrandom", A},
    {"getpid", A},
    {"gettid", A},
    {"exit", A},
    {"exit_group", A},
    {"rt_sigaction", A},
    {"rt_sigprocmask", A},
    {"rt_sigreturn", A},
    {"sigaltstack", A},
    {"kill", A, T::low32IsOwnProcess, 0},
    {"tgkill", A, T::low32IsOwnProcess, 0},
    {"ioctl", A, T::low32Equals, 1, TCGETS},
    {"ioctl", A, T::low32Equals, 1, TCSETS},
    {"ioctl", A, T::low32Equals, 1, TCSETSW},
    {"ioctl", A, T::low32Equals, 1, TCSETSF},
    {"ioctl", A, T::low32Equals, 1, TIOCGWINSZ},
    {"fcntl", A, T::low32Equals, 1, F_GETFD},
    {"fcntl", A, T::low32Equals, 1, F_GETFL},
};

}  // namespace

std::span<const SystemCallRule> confinedSystemCalls() {
  return {RULES, std::size(RULES)};
}

std::span<const SystemCallRule> helperSystemCalls() {
  static_assert(RULES[std::size(RULES) - 1].test == T::hasBits &&
                    RULES[std::size(RULES) - 1].value == CLONE_THREAD,
                "the thread start is the check's last rule");
  return {RULES, std::size(RULES) - 1};
}

std::span<const SystemCallRule> reportSystemCalls() {
  return {REPORT_RULES, std::size(REPORT_RULES)};
}
