// The confined process's system calls: what the check needs once it only
// reads (the messages, the terminal's modes and size, waiting, time, memory,
// threads, signals to itself, its end), and the calls it must never make.
#include "sandbox/seccomp_rules.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>

#include <iterator>

namespace {

constexpr Verdict A = Verdict::allow;
constexpr Verdict R = Verdict::refuse;
using T = ArgumentTest;

// An open that writes, makes or truncates (O_TMPFILE takes O_WRONLY or O_RDWR).
constexpr std::uint64_t OPEN_TO_CHANGE = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC;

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
    {"open", R, T::hasBits, 1, O_WRONLY},
    {"open", R, T::hasBits, 1, O_RDWR},
    {"open", R, T::hasBits, 1, O_CREAT},
    {"open", R, T::hasBits, 1, O_TRUNC},
    {"openat", A, T::lacksBits, 2, OPEN_TO_CHANGE},
    {"openat", R, T::hasBits, 2, O_WRONLY},
    {"openat", R, T::hasBits, 2, O_RDWR},
    {"openat", R, T::hasBits, 2, O_CREAT},
    {"openat", R, T::hasBits, 2, O_TRUNC},
    {"creat", R},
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
    {"madvise", A},
    {"futex", A},
    {"set_robust_list", A},
    {"rseq", A},
    {"sched_getaffinity", A},
    {"getrandom", A},
    {"gettid", A},
    {"getpid", A},
    {"exit", A},
    {"exit_group", A},
    // A thread, never a process. clone3 passes its flags in memory that a
    // filter cannot read: it answers ENOSYS and the C library uses clone.
    {"clone", A, T::hasBits, 0, CLONE_THREAD},
    {"clone", R, T::lacksBits, 0, CLONE_THREAD},
    // A reader's own descriptor table, and nothing else to unshare.
    {"unshare", A, T::equals, 0, CLONE_FILES},
    {"unshare", R, T::notEquals, 0, CLONE_FILES},
    {"fork", R},
    {"vfork", R},
    // Signals: handlers and masks, and sending only to itself.
    {"rt_sigaction", A},
    {"rt_sigprocmask", A},
    {"rt_sigreturn", A},
    {"sigaltstack", A},
    {"rt_sigsuspend", A},
    {"kill", A, T::low32IsOwnProcess, 0},
    {"kill", R, T::notOwnProcess, 0},
    {"tgkill", A, T::low32IsOwnProcess, 0},
    {"tgkill", R, T::notOwnProcess, 0},
    {"tkill", R},
    {"rt_sigqueueinfo", R},
    {"rt_tgsigqueueinfo", R},
    {"pidfd_send_signal", R, T::none, 0, 0, 424},
    {"pidfd_open", R, T::none, 0, 0, 434},
    {"pidfd_getfd", R, T::none, 0, 0, 438},
    // Limits: its own only (0 is the calling process).
    {"prlimit64", A, T::low32Equals, 0, 0},
    {"prlimit64", R, T::notZero, 0},
    // A thread that existed before confinement confines itself: both calls
    // only ever take rights away.
    {"landlock_restrict_self", A, T::none, 0, 0, 446},
    {"prctl", A, T::low32Equals, 0, PR_SET_NO_NEW_PRIVS},
    {"prctl", A, T::low32Equals, 0, PR_GET_NO_NEW_PRIVS},
    {"landlock_create_ruleset", R, T::none, 0, 0, 444},
    {"landlock_add_rule", R, T::none, 0, 0, 445},
    // The terminal: its modes and size. Typing into it, locking it, changing
    // its line discipline or its owner, and every other request, never.
    {"ioctl", A, T::low32Equals, 1, TCGETS},
    {"ioctl", A, T::low32Equals, 1, TCSETS},
    {"ioctl", A, T::low32Equals, 1, TCSETSW},
    {"ioctl", A, T::low32Equals, 1, TCSETSF},
    {"ioctl", A, T::low32Equals, 1, TIOCGWINSZ},
    {"ioctl", R, T::low32Equals, 1, TIOCSTI},
    {"ioctl", R, T::low32Equals, 1, TIOCEXCL},
    {"ioctl", R, T::low32Equals, 1, TIOCNXCL},
    {"ioctl", R, T::low32Equals, 1, TIOCSETD},
    {"ioctl", R, T::low32Equals, 1, TIOCSCTTY},
    {"ioctl", R, T::low32Equals, 1, TIOCNOTTY},
    {"ioctl", R, T::low32Equals, 1, TIOCCONS},
    {"ioctl", R, T::low32Equals, 1, TIOCLINUX},
    {"ioctl", R, T::low32Equals, 1, TIOCSPGRP},
    {"ioctl", R, T::low32Equals, 1, TIOCSWINSZ},
    {"ioctl", R, T::low32Equals, 1, TIOCVHANGUP},
    {"ioctl", R, T::low32Equals, 1, TIOCSLCKTRMIOS},
    {"ioctl", R, T::low32Equals, 1, TCFLSH},
    {"ioctl", R, T::low32Equals, 1, TCXONC},
    {"ioctl", R, T::low32Equals, 1, FIONBIO},
    {"ioctl", R, T::low32Equals, 1, FIOASYNC},
    {"ioctl", R, T::low32Equals, 1, FS_IOC_SETFLAGS},
    {"ioctl", R, T::low32Equals, 1, FS_IOC_FSSETXATTR},
    // Descriptor flags, never the open file's shared status flags, its owner
    // (SIGIO to another process), leases, notices, locks or seals.
    {"fcntl", A, T::low32Equals, 1, F_GETFD},
    {"fcntl", A, T::low32Equals, 1, F_SETFD},
    {"fcntl", A, T::low32Equals, 1, F_GETFL},
    {"fcntl", A, T::low32Equals, 1, F_DUPFD_CLOEXEC},
    {"fcntl", R, T::low32Equals, 1, F_SETFL},
    {"fcntl", R, T::low32Equals, 1, F_SETOWN},
    {"fcntl", R, T::low32Equals, 1, F_SETOWN_EX},
    {"fcntl", R, T::low32Equals, 1, F_SETSIG},
    {"fcntl", R, T::low32Equals, 1, F_SETLEASE},
    {"fcntl", R, T::low32Equals, 1, F_NOTIFY},
    {"fcntl", R, T::low32Equals, 1, F_SETLK},
    {"fcntl", R, T::low32Equals, 1, F_SETLKW},
    {"fcntl", R, T::low32Equals, 1, F_OFD_SETLK},
    {"fcntl", R, T::low32Equals, 1, F_OFD_SETLKW},
    {"fcntl", R, T::low32Equals, 1, F_SETPIPE_SZ},
    {"fcntl", R, T::low32Equals, 1, F_ADD_SEALS},
    // Programs, tracing, other processes' memory and scheduling.
    {"execve", R},
    {"execveat", R},
    {"ptrace", R},
    {"process_vm_readv", R},
    {"process_vm_writev", R},
    {"process_madvise", R, T::none, 0, 0, 440},
    {"kcmp", R},
    {"setpriority", R},
    {"sched_setaffinity", R},
    {"sched_setscheduler", R},
    {"sched_setparam", R},
    {"sched_setattr", R},
    {"ioprio_set", R},
    {"migrate_pages", R},
    {"move_pages", R},
    {"perf_event_open", R},
    // Sockets and rings whose operations would pass this filter unseen.
    {"socket", R},
    {"socketpair", R},
    {"connect", R},
    {"bind", R},
    {"listen", R},
    {"accept", R},
    {"accept4", R},
    {"sendto", R},
    {"sendmsg", R},
    {"sendmmsg", R},
    {"io_uring_setup", R, T::none, 0, 0, 425},
    {"io_uring_enter", R, T::none, 0, 0, 426},
    {"io_uring_register", R, T::none, 0, 0, 427},
    // The metadata of files, which no Landlock right covers; truncating a
    // file already open for writing (the report redirected to a file).
    {"chmod", R},
    {"fchmod", R},
    {"fchmodat", R},
    {"fchmodat2", R, T::none, 0, 0, 452},
    {"chown", R},
    {"fchown", R},
    {"lchown", R},
    {"fchownat", R},
    {"utime", R},
    {"utimes", R},
    {"futimesat", R},
    {"utimensat", R},
    {"setxattr", R},
    {"lsetxattr", R},
    {"fsetxattr", R},
    {"removexattr", R},
    {"lremovexattr", R},
    {"fremovexattr", R},
    {"setxattrat", R, T::none, 0, 0, 463},
    {"removexattrat", R, T::none, 0, 0, 466},
    {"file_setattr", R, T::none, 0, 0, 469},
    {"truncate", R},
    {"ftruncate", R},
    // IPC and keys.
    {"mq_open", R},
    {"mq_unlink", R},
    {"mq_timedsend", R},
    {"shmget", R},
    {"shmat", R},
    {"shmctl", R},
    {"msgget", R},
    {"msgsnd", R},
    {"msgctl", R},
    {"semget", R},
    {"semop", R},
    {"semctl", R},
    {"add_key", R},
    {"request_key", R},
    {"keyctl", R},
    // The system's set-up.
    {"mount", R},
    {"umount2", R},
    {"setns", R},
    {"bpf", R},
    {"chroot", R},
    {"pivot_root", R},
    {"open_tree", R, T::none, 0, 0, 428},
    {"move_mount", R, T::none, 0, 0, 429},
    {"fsopen", R, T::none, 0, 0, 430},
    {"fsconfig", R, T::none, 0, 0, 431},
    {"fsmount", R, T::none, 0, 0, 432},
    {"fspick", R, T::none, 0, 0, 433},
    {"mount_setattr", R, T::none, 0, 0, 442},
    {"open_by_handle_at", R},
    {"userfaultfd", R},
    {"seccomp", R},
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
    {"madvise", A},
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

std::span<const SystemCallRule> reportSystemCalls() {
  return {REPORT_RULES, std::size(REPORT_RULES)};
}
