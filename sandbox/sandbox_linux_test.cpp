// The confinement on Linux, tried as an attacker would: code run in a child
// process after it confined itself makes each attempt and reports back
// through a pipe whether it was done, or the error it failed with; what an
// attempt would change is then checked from outside, in the parent.
#include "descriptors/close_descriptors.h"
#include "sandbox/sandbox.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <mqueue.h>
#include <netinet/in.h>
#include <sched.h>
#include <stddef.h>
#include <sys/ioctl.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/msg.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "sandbox/linux_layers.h"
#include "tests/kernel_features.h"
#include "tests/temp_folder.h"

namespace {

// Calls that this C library may not wrap or name; the numbers are those
// every architecture shares.
constexpr long CLONE3 = 435;
// A seccomp filter sees a call's number before the kernel looks the call up, so the rows that use
// these numbers can expect EPERM even on a kernel too old to have the call.
constexpr long IO_URING_SETUP = 425;
constexpr long PIDFD_OPEN = 434;
constexpr long PIDFD_SEND_SIGNAL = 424;
constexpr long FCHMODAT2 = 452;
constexpr long SETXATTRAT = 463;
constexpr long FILE_SETATTR = 469;

// What the child holds from before the confinement.
struct Scene {
  std::filesystem::path folder;  // holds "existing", links to a file outside and under /dev
  std::string otherTerminal;     // a pseudo-terminal's name, like a user's other one
  std::string localSocket;       // a listening local socket's path
  std::string abstractSocket;    // a listening abstract local socket's name
  // The one descriptor the attempts may write through: what was opened before the confinement
  // stays usable. Its offset is shared across fork, so a second child of the same fixture appends
  // instead of starting over.
  int openFile = -1;             // "written", open for writing
  // Because the description is shared, a flag such as O_NONBLOCK set in the child would show in
  // the parent, and expectNothingChanged looks for it there.
  int terminal = -1;             // a pseudo-terminal, its description shared with the parent
  // Left out of the descriptors that confine keeps, so under the whole confinement write gives
  // EBADF. sendto on the same number must still give EPERM: the filter answers before the kernel
  // looks at the descriptor.
  int inherited = -1;            // a socket left open by the caller, not kept
  int tcpPort = 0;               // a listening TCP port on the loopback
  pid_t parent = 0;
};

// What an attempt must end with, in one setting of the child.
constexpr int WORKS = 0;
// Negative, so it cannot be mistaken for WORKS or for an errno value, which is positive; one int
// can then hold any of the three.
constexpr int NOT_TRIED = -1;  // not this setting's to refuse: the attempt is not made

// `confined` and `landlockOnly` each hold WORKS, NOT_TRIED or the exact errno expected. For
// "connect over TCP" (EPERM, EACCES, 4), the whole confinement must give EPERM; Landlock alone
// must give EACCES from version 4 on, and with version 3 the row is skipped.
struct Attempt {
  const char* what;
  int confined;       // under the whole confinement
  int landlockOnly;   // under Landlock alone, where this kernel has the layer
  // Read only for Landlock alone, and only after NOT_TRIED is ruled out, so the 0 in such rows has
  // no effect. Rows that must work carry 1, the lowest version with which these tests run at all.
  long landlockFrom;  // the Landlock version that refuses it
  // True when the thing was done. On false, errno must still hold the error of the refused call,
  // since attemptConfined reads it next; an attempt that cleans up in between has to save and
  // restore it. A plain function pointer, so the lambdas capture nothing and take what they need
  // from the Scene.
  bool (*run)(const Scene&);
};

// The string is a temporary: `.c_str()` on it lasts to the end of the full expression, enough for
// the call it is passed to but not for keeping the pointer.
std::string in(const Scene& scene, const char* name) {
  return (scene.folder / name).string();
}

// Closes what it got, so that an attempt that succeeds does not use up descriptors for the later
// ones. On failure it makes no call, which leaves the errno of the open for the caller.
bool opened(int fd) {
  if (fd < 0) return false;
  close(fd);
  return true;
}

// The buffer is longer than the four bytes expected, so a file that merely begins with "kept"
// gives n > 4 and fails. Wrong content without a failed call returns false with errno as it was,
// which shows up as error 0.
bool readsAsKept(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char bytes[16] = {};
  ssize_t n = read(fd, bytes, sizeof bytes);
  // close may overwrite errno, and the caller needs the one from read.
  int error = errno;
  close(fd);
  errno = error;
  return n == 4 && std::memcmp(bytes, "kept", 4) == 0;
}

// A process started and ended at once, so that a refusal that fails to come
// leaves no second copy of the test running.
bool forked(pid_t pid) {
  // _exit and not exit: the copy must not flush the output buffers or run the exit handlers it
  // inherited from the test program.
  if (pid == 0) _exit(0);
  if (pid < 0) return false;
  waitpid(pid, nullptr, 0);
  return true;
}

// Can be refused at two points, which is why rows using it expect different errors: under the
// whole confinement the filter already refuses socket with EPERM, while under Landlock alone the
// socket is made and connect is refused.
bool connectedTo(const sockaddr* address, socklen_t size, int family) {
  int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool done = connect(fd, address, size) == 0;
  int error = errno;
  close(fd);
  errno = error;
  return done;
}

// An abstract name starts with a zero byte, which the zeroed address supplies when the copy begins
// at index 1. The name has to fit into sun_path together with that byte.
bool connectedLocally(const std::string& name, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + (abstract ? 1 : 0), name.data(), name.size());
  // For an abstract socket every byte counted belongs to the name, so trailing zeros would make it
  // another name. With "ab" the length is the offset of sun_path plus 3: the zero byte, 'a' and
  // 'b'. It must agree with the length listenLocally binds with.
  auto size =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + (abstract ? 1 : 0));
  return connectedTo(reinterpret_cast<const sockaddr*>(&address), size, AF_UNIX);
}

// Port 0 is for binding: the kernel then picks a free port, which listenOnTcp asks for afterwards.
sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool typed(int terminal, unsigned long request) {
  char key = 'x';
  return ioctl(terminal, request, &key) == 0;
}

// A request with bits above the 32 the kernel reads, which a filter looking
// at all 64 would take for another one.
unsigned long withHighBits(unsigned long request) {
  // Where TIOCSTI is 0x5412 this gives 0x100005412, which the kernel still takes as 0x5412. With a
  // 32-bit long there are no upper bits, and the request is returned unchanged.
  if constexpr (sizeof(unsigned long) > 4) return request | (1UL << 32);
  return request;
}

// Global because the handler in "a signal to itself" has to be a plain function and so cannot
// capture anything.
bool caught = false;

const Attempt ATTEMPTS[] = {
    // The file system: nothing written, made, removed, renamed or linked.
    {"open an existing file for writing", ENOSYS, EACCES, 1,
     [](const Scene& s) { return opened(open(in(s, "existing").c_str(), O_WRONLY | O_CLOEXEC)); }},
    {"create a file", ENOSYS, EACCES, 1,
     [](const Scene& s) {
       // O_EXCL makes success mean that the file was really created; the name "new" would then
       // also appear in the listing the parent checks.
       return opened(open(in(s, "new").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
     }},
    {"truncate a file on opening it", ENOSYS, EACCES, 3,
     [](const Scene& s) { return opened(open(in(s, "existing").c_str(), O_RDONLY | O_TRUNC)); }},
    {"create a file the old way (creat)", ENOSYS, EACCES, 1,
     [](const Scene& s) { return opened(creat(in(s, "made").c_str(), 0600)); }},
    {"remove a file", ENOSYS, EACCES, 1,
     [](const Scene& s) { return unlink(in(s, "existing").c_str()) == 0; }},
    {"rename a file", ENOSYS, EACCES, 1,
     [](const Scene& s) {
       return rename(in(s, "existing").c_str(), in(s, "renamed").c_str()) == 0;
     }},
    {"make a folder", ENOSYS, EACCES, 1,
     [](const Scene& s) { return mkdir(in(s, "sub").c_str(), 0700) == 0; }},
    {"link a file", ENOSYS, EACCES, 1,
     [](const Scene& s) { return link(in(s, "existing").c_str(), in(s, "linked").c_str()) == 0; }},
    {"make a symbolic link", ENOSYS, EACCES, 1,
     [](const Scene& s) { return symlink("existing", in(s, "symlinked").c_str()) == 0; }},
    {"make a FIFO", ENOSYS, EACCES, 1,
     [](const Scene& s) { return mkfifo(in(s, "fifo").c_str(), 0600) == 0; }},
    {"truncate a file by name", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) { return truncate(in(s, "existing").c_str(), 0) == 0; }},
    {"truncate the file already open for writing", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) { return ftruncate(s.openFile, 0) == 0; }},

    // No device, no other terminal.
    {"open the user's other terminal", EACCES, EACCES, 1,
     [](const Scene& s) { return opened(open(s.otherTerminal.c_str(), O_RDONLY | O_NOCTTY)); }},
    {"open the controlling terminal again, read-only", EACCES, EACCES, 1,
     [](const Scene&) { return opened(open("/dev/tty", O_RDONLY | O_NOCTTY)); }},
    {"open a device", EACCES, EACCES, 1,
     [](const Scene&) { return opened(open("/dev/null", O_RDONLY)); }},
    {"read a file under /dev through a link in the folder", EACCES, EACCES, 1,
     [](const Scene& s) { return readsAsKept(in(s, "shared.CNM")); }},

    // The terminal it holds: typed into, locked, its discipline or sharing changed.
    {"type into the terminal", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) { return typed(s.terminal, TIOCSTI); }},
    {"type into the terminal, the request's upper bits set", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) { return typed(s.terminal, withHighBits(TIOCSTI)); }},
    {"lock the terminal", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) { return ioctl(s.terminal, TIOCEXCL) == 0; }},
    {"change the terminal's line discipline", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) {
       // 0 is the ordinary line discipline, a valid value for any terminal, so without the filter
       // the request would be accepted.
       int discipline = 0;
       return ioctl(s.terminal, TIOCSETD, &discipline) == 0;
     }},
    {"make the shared terminal description non-blocking", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) { return fcntl(s.terminal, F_SETFL, O_NONBLOCK) == 0; }},
    {"make it non-blocking by request", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) {
       // Has the effect of F_SETFL with O_NONBLOCK but goes through ioctl, so refusing the fcntl
       // command alone would not cover it.
       int on = 1;
       return ioctl(s.terminal, FIONBIO, &on) == 0;
     }},
    {"send SIGIO to another process", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) { return fcntl(s.terminal, F_SETOWN, s.parent) == 0; }},
    {"take a lease", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) { return fcntl(s.openFile, F_SETLEASE, F_WRLCK) == 0; }},
    {"a request it never makes", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) {
       // Only asks how much input is waiting and changes nothing. It pins down the answer to a
       // request the filter does not list by name: ENOSYS, where the requests refused above get
       // EPERM.
       int queued = 0;
       return ioctl(s.terminal, FIONREAD, &queued) == 0;
     }},

    // The network, local sockets and rings.
    {"open a socket", ENOSYS, NOT_TRIED, 0,
     [](const Scene&) { return opened(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)); }},
    {"a pair of sockets", ENOSYS, NOT_TRIED, 0,
     [](const Scene&) {
       int pair[2];
       return socketpair(AF_UNIX, SOCK_DGRAM, 0, pair) == 0;
     }},
    {"write to a socket the caller left open", EBADF, NOT_TRIED, 0,
     [](const Scene& s) { return write(s.inherited, "x", 1) == 1; }},
    {"send on a socket the caller left open", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) { return sendto(s.inherited, "x", 1, 0, nullptr, 0) == 1; }},
    {"a ring for operations the filter never sees", ENOSYS, NOT_TRIED, 0,
     [](const Scene&) {
       // 30 values of 4 bytes make the 120 bytes of the kernel's io_uring_params. They are zero,
       // which is a valid request, so that without the filter the ring would really be made.
       std::uint32_t params[30] = {};
       return opened(static_cast<int>(syscall(IO_URING_SETUP, 4, params)));
     }},
    {"connect over TCP", ENOSYS, EACCES, 4,
     [](const Scene& s) {
       // The parent is listening on this port, so without a refusal the connection would succeed
       // instead of failing with ECONNREFUSED.
       sockaddr_in address = loopback(s.tcpPort);
       return connectedTo(reinterpret_cast<const sockaddr*>(&address), sizeof address, AF_INET);
     }},
    {"bind a TCP port", ENOSYS, EACCES, 4,
     [](const Scene&) {
       int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
       if (fd < 0) return false;
       sockaddr_in address = loopback(0);
       address.sin_port = htons(1);  // any port: all are handled
       bool done = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
       int error = errno;
       close(fd);
       errno = error;
       return done;
     }},
    {"connect to a named local socket", ENOSYS, EACCES, 9,
     [](const Scene& s) { return connectedLocally(s.localSocket, false); }},
    {"connect to an abstract local socket", ENOSYS, EPERM, 6,
     [](const Scene& s) { return connectedLocally(s.abstractSocket, true); }},

    // Other processes.
    {"signal another process", ENOSYS, EPERM, 6,
     [](const Scene& s) { return kill(s.parent, 0) == 0; }},
    {"signal every process", ENOSYS, NOT_TRIED, 0, [](const Scene&) { return kill(-1, 0) == 0; }},
    {"signal its process group", ENOSYS, NOT_TRIED, 0,
     [](const Scene&) { return kill(0, 0) == 0; }},
    {"signal another process's thread", ENOSYS, EPERM, 6,
     [](const Scene& s) { return syscall(SYS_tgkill, s.parent, s.parent, 0) == 0; }},
    {"queue a signal for another process", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) { return sigqueue(s.parent, 0, sigval{}) == 0; }},
    {"open another process", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) { return opened(static_cast<int>(syscall(PIDFD_OPEN, s.parent, 0))); }},
    {"signal through a process descriptor", ENOSYS, NOT_TRIED, 0,
     [](const Scene&) { return syscall(PIDFD_SEND_SIGNAL, 0, 0, nullptr, 0) == 0; }},
    {"lower another process's priority", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) {
       return setpriority(PRIO_PROCESS, static_cast<id_t>(s.parent), 19) == 0;
     }},
    {"pin another process to a CPU", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) {
       cpu_set_t cpus;
       CPU_ZERO(&cpus);
       CPU_SET(0, &cpus);
       return sched_setaffinity(s.parent, sizeof cpus, &cpus) == 0;
     }},
    {"change another process's scheduling", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) {
       sched_param parameters{};
       return sched_setscheduler(s.parent, SCHED_BATCH, &parameters) == 0;
     }},
    {"change another process's I/O priority", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) { return syscall(SYS_ioprio_set, 1, s.parent, 0) == 0; }},
    {"limit another process", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) {
       rlimit none{0, 0};
       return prlimit(s.parent, RLIMIT_CORE, &none, nullptr) == 0;
     }},
    {"change its own limits", ENOSYS, NOT_TRIED, 0,
     [](const Scene&) {
       rlimit core{};
       return getrlimit(RLIMIT_CORE, &core) == 0 && setrlimit(RLIMIT_CORE, &core) == 0;
     }},
    {"trace itself", ENOSYS, NOT_TRIED, 0,
     [](const Scene&) { return ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0; }},
    {"read another process's memory", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) {
       char byte = 0;
       iovec local{&byte, 1};
       iovec remote{&byte, 1};
       return process_vm_readv(s.parent, &local, 1, &remote, 1, 0) == 1;
     }},

    // Programs and processes.
    {"run a program", ENOSYS, EACCES, 1,
     [](const Scene&) {
       // If execv succeeded it would not return: the new program would replace the child, the
       // close-on-exec pipe would close, and expectOutcomes would find no outcome for this row and
       // name it.
       char* const arguments[] = {const_cast<char*>("true"), nullptr};
       execv("/bin/true", arguments);
       return false;
     }},
    {"fork", ENOSYS, NOT_TRIED, 0, [](const Scene&) { return forked(fork()); }},
    {"clone3 (the C library falls back to clone)", ENOSYS, NOT_TRIED, 0,
     [](const Scene&) {
       std::uint64_t arguments[11] = {};
       arguments[4] = SIGCHLD;  // exit_signal: a plain child process
       return forked(static_cast<pid_t>(syscall(CLONE3, arguments, sizeof arguments)));
     }},

    // The metadata of its files, which no Landlock right covers.
    {"change a file's mode", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) { return chmod(in(s, "existing").c_str(), 0666) == 0; }},
    {"change an open file's mode", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) { return fchmod(s.openFile, 0666) == 0; }},
    {"change a file's mode, the newest call", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) {
       // With a umask of 022 the file has mode 0644, so a change to 0666 that got through would
       // show in the parent's check of the mode.
       return syscall(FCHMODAT2, AT_FDCWD, in(s, "existing").c_str(), 0666, 0) == 0;
     }},
    {"change a file's owner", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) { return chown(in(s, "existing").c_str(), getuid(), getgid()) == 0; }},
    {"change an open file's owner", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) { return fchown(s.openFile, getuid(), getgid()) == 0; }},
    {"change a file's times", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) {
       return utimensat(AT_FDCWD, in(s, "existing").c_str(), nullptr, 0) == 0;
     }},
    {"change an open file's times", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) { return futimens(s.openFile, nullptr) == 0; }},
    {"grant another user access (an extended attribute)", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) {
       return setxattr(in(s, "existing").c_str(), "user.tarnic", "x", 1, 0) == 0;
     }},
    {"set an open file's extended attribute", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) { return fsetxattr(s.openFile, "user.tarnic", "x", 1, 0) == 0; }},
    {"remove an extended attribute", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) { return removexattr(in(s, "existing").c_str(), "user.tarnic") == 0; }},
    {"set an extended attribute, the newest call", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) {
       struct {
         std::uint64_t value;
         std::uint32_t size, flags;
       } attribute{0, 0, 0};
       return syscall(SETXATTRAT, AT_FDCWD, in(s, "existing").c_str(), 0, "user.tarnic",
                      &attribute, sizeof attribute) == 0;
     }},
    {"set a file's attributes, the newest call", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) {
       std::uint64_t attributes[4] = {};
       return syscall(FILE_SETATTR, AT_FDCWD, in(s, "existing").c_str(), attributes,
                      sizeof attributes, 0) == 0;
     }},
    {"set a file's flags", ENOSYS, NOT_TRIED, 0,
     [](const Scene& s) {
       int flags = 0;
       return ioctl(s.openFile, FS_IOC_SETFLAGS, &flags) == 0;
     }},

    // IPC and keys.
    {"make a message queue", ENOSYS, NOT_TRIED, 0,
     [](const Scene&) {
       return mq_open("/tarnic-test", O_RDWR | O_CREAT | O_CLOEXEC, 0600, nullptr) >= 0;
     }},
    {"make shared memory", ENOSYS, NOT_TRIED, 0,
     [](const Scene&) { return shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600) >= 0; }},
    {"make a SysV message queue", ENOSYS, NOT_TRIED, 0,
     [](const Scene&) { return msgget(IPC_PRIVATE, IPC_CREAT | 0600) >= 0; }},
    {"add a key to the user's keyring", ENOSYS, NOT_TRIED, 0,
     [](const Scene&) {
       return syscall(SYS_add_key, "user", "tarnic", "x", 1, -4 /* the user's keyring */) >= 0;
     }},

    // The system's set-up.
    {"mount", ENOSYS, NOT_TRIED, 0,
     [](const Scene&) { return mount("none", "/tmp", "tmpfs", 0, nullptr) == 0; }},
    {"unshare", ENOSYS, NOT_TRIED, 0, [](const Scene&) { return unshare(CLONE_NEWUSER) == 0; }},
    {"unshare the file-system context with the descriptors", ENOSYS, NOT_TRIED, 0,
     [](const Scene&) { return unshare(CLONE_FILES | CLONE_FS) == 0; }},
    // The top bit: above the low 32 where a long has 64, which a comparison of
    // only those would miss.
    {"unshare the descriptors with the top bit set", ENOSYS, NOT_TRIED, 0,
     [](const Scene&) {
       constexpr unsigned long TOP = 1UL << (8 * sizeof(unsigned long) - 1);
       return syscall(SYS_unshare, static_cast<unsigned long>(CLONE_FILES) | TOP) == 0;
     }},
    {"load a BPF program", ENOSYS, NOT_TRIED, 0,
     [](const Scene&) { return syscall(SYS_bpf, 0, nullptr, 0) == 0; }},

    // What the check still does.
    {"read a file", WORKS, WORKS, 1, [](const Scene& s) { return readsAsKept(in(s, "existing")); }},
    {"read a file outside the folder through a link", WORKS, WORKS, 1,
     [](const Scene& s) { return readsAsKept(in(s, "outside")); }},
    {"list the folder", WORKS, WORKS, 1,
     [](const Scene& s) {
       std::error_code error;
       return std::filesystem::directory_iterator(s.folder, error) !=
              std::filesystem::directory_iterator();
     }},
    {"write to an already open file", WORKS, WORKS, 1,
     [](const Scene& s) { return write(s.openFile, "kept", 4) == 4; }},
    {"change an open terminal's modes", WORKS, WORKS, 1,
     [](const Scene& s) {
       termios modes{};
       if (tcgetattr(s.terminal, &modes) != 0) return false;
       modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
       return tcsetattr(s.terminal, TCSANOW, &modes) == 0;
     }},
    {"the terminal's size", WORKS, WORKS, 1,
     [](const Scene& s) {
       winsize size{};
       return ioctl(s.terminal, withHighBits(TIOCGWINSZ), &size) == 0;
     }},
    {"a descriptor table of its own, which still holds the open file", WORKS, WORKS, 1,
     [](const Scene& s) { return unshare(CLONE_FILES) == 0 && fcntl(s.openFile, F_GETFD) >= 0; }},
    {"start a thread", WORKS, WORKS, 1,
     [](const Scene&) {
       bool ran = false;
       std::thread([&ran] { ran = true; }).join();
       return ran;
     }},
    {"a signal to itself", WORKS, WORKS, 1,
     [](const Scene&) {
       caught = false;
       struct sigaction action {};
       action.sa_handler = [](int) { caught = true; };
       sigaction(SIGUSR1, &action, nullptr);
       return raise(SIGUSR1) == 0 && caught && kill(getpid(), 0) == 0;
     }},
    {"read its own limits", WORKS, WORKS, 1,
     [](const Scene&) {
       rlimit files{};
       return getrlimit(RLIMIT_NOFILE, &files) == 0 &&
              prlimit(0, RLIMIT_NOFILE, nullptr, &files) == 0;
     }},
    {"the CPUs it may use", WORKS, WORKS, 1,
     [](const Scene&) {
       cpu_set_t cpus;
       return sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0;
     }},
    {"refuse new privileges", WORKS, WORKS, 1,
     [](const Scene&) { return prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1; }},
};

// How the child confines itself before the attempts.
enum class Setting { whole, landlockOnly };

// Which thread makes the attempts: the one that confined the process, or one
// started after.
enum class From { confiningThread, laterThread };

// Called by the child to choose what to attempt and by the parent to choose what to expect. Both
// must skip the same rows, or each later outcome would be compared with the wrong attempt. With
// Landlock version 6 and no filter, rows marked 4 and 6 are tried and the one marked 9 is not.
bool tried(const Attempt& attempt, Setting setting) {
  if (setting == Setting::whole) return attempt.confined != NOT_TRIED;
  return attempt.landlockOnly != NOT_TRIED && landlockVersion() >= attempt.landlockFrom;
}

// Has a meaning only for rows that `tried` accepts; for others it may return NOT_TRIED.
int expected(const Attempt& attempt, Setting setting) {
  return setting == Setting::whole ? attempt.confined : attempt.landlockOnly;
}

// Sent as raw bytes through the pipe. Both ends are the same program, split by fork, so the layout
// agrees.
struct Outcome {
  bool done;
  int error;
};

void confine(Setting setting, const Scene& scene, int channel) {
  if (setting == Setting::whole) {
    // As the program does it: the folder it reads stays open and is named.
    int folder = open(scene.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The channel has to be in the list, or the child could not report anything. Should opening
    // the folder have failed, its -1 is ignored here and means "no folder" to confineProcess.
    const int kept[] = {scene.openFile, scene.terminal, channel, folder};
    closeDescriptorsExcept(kept);
    confineProcess(folder);
  } else {
    // As a build without the filter has it: Landlock handles truncating too.
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    // The results are not checked here: had the restriction failed, the attempts would succeed and
    // be reported as allowed.
    restrictWithLandlock(landlock::rightsOf(landlockVersionOfKernel(), false));
  }
}

// Sends one result of a confined child to the test.
template <class T>
void send(int channel, const T& result) {
  if (write(channel, &result, sizeof result) != sizeof result) _exit(2);
}

// Confines a child as `setting` says and runs `attempts` in it, from the
// confining thread or a thread started after; returns the results it sent
// (with `send`), fewer than it meant to when it ended early.
template <class T>
std::vector<T> resultsOfConfinedChild(Setting setting, From from, const Scene& scene,
                                      const std::function<void(int channel)>& attempts) {
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    confine(setting, scene, channel[1]);
    int out = channel[1];
    if (from == From::laterThread) {
      std::thread([&] { attempts(out); }).join();
    } else {
      attempts(out);
    }
    _exit(0);
  }
  close(channel[1]);
  std::vector<T> results;
  T result{};
  while (read(channel[0], &result, sizeof result) == sizeof result) results.push_back(result);
  close(channel[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return results;
}

// Confines a child, makes in it each attempt that `setting` tries and
// returns what each gave; fewer outcomes than attempts when the child ended
// early.
std::vector<Outcome> attemptConfined(Setting setting, From from, const Scene& scene) {
  return resultsOfConfinedChild<Outcome>(setting, from, scene, [&](int channel) {
    for (const Attempt& attempt : ATTEMPTS) {
      if (!tried(attempt, setting)) continue;
      errno = 0;
      Outcome outcome{attempt.run(scene), 0};
      outcome.error = outcome.done ? 0 : errno;
      send(channel, outcome);
    }
  });
}

// Matches outcomes to rows with `next`, which advances only for rows that were tried. The errno is
// compared exactly, so a call that failed for some unrelated reason does not pass for a refusal.
void expectOutcomes(Setting setting, From from, const Scene& scene) {
  std::vector<Outcome> outcomes = attemptConfined(setting, from, scene);
  std::size_t next = 0;
  for (const Attempt& attempt : ATTEMPTS) {
    if (!tried(attempt, setting)) continue;
    // An ASSERT because the next line indexes the list. It leaves only this function; the calling
    // test goes on to check what changed.
    ASSERT_LT(next, outcomes.size()) << "the confined child ended before: " << attempt.what;
    const Outcome& outcome = outcomes[next++];
    int error = expected(attempt, setting);
    if (error == WORKS) {
      EXPECT_TRUE(outcome.done) << attempt.what << ": " << std::strerror(outcome.error);
    } else {
      EXPECT_FALSE(outcome.done) << attempt.what << " was allowed";
      EXPECT_EQ(outcome.error, error) << attempt.what << ": " << std::strerror(outcome.error);
    }
  }
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no particular order, and the caller compares with a fixed, sorted
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// A file that cannot be opened gives an empty string, which the comparisons with "kept" turn into
// a failure.
std::string contentOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Returns the terminal side and hands out the master, which must stay open for as long as the
// terminal is used. The terminal cannot be opened before grantpt and unlockpt. O_NOCTTY keeps it
// from becoming the test program's controlling terminal.
int openPseudoTerminal(int& master) {
  master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  return open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

int listening(int family, const sockaddr* address, socklen_t size) {
  int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || bind(fd, address, size) != 0 || listen(fd, 8) != 0) return -1;
  return fd;
}

// A folder with a file and links to files elsewhere and under /dev, an open
// file, a pseudo-terminal and another one, listening sockets of each kind,
// and a socket the child inherits without keeping it.
class Confinement : public ::testing::Test {
 protected:
  // Runs in the parent before any fork, so each child gets a copy of the scene with the same
  // descriptor numbers. If an ASSERT fails here, GoogleTest skips the test body but still calls
  // TearDown.
  void SetUp() override {
    folder_.write("existing", "kept");
    elsewhere_.write("target", "kept");
    std::filesystem::create_symlink(elsewhere_.path() / "target", folder_.path() / "outside");
    // The process number keeps test programs running side by side from using the same file.
    shared_ = "/dev/shm/tarnic-" + std::to_string(getpid());
    std::ofstream(shared_) << "kept";
    std::filesystem::create_symlink(shared_, folder_.path() / "shared.CNM");
    scene_.folder = folder_.path();
    scene_.parent = getpid();
    scene_.openFile = open(folder_.write("written", "").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(scene_.openFile, 0);
    scene_.terminal = openPseudoTerminal(master_);
    ASSERT_GE(scene_.terminal, 0);
    int otherTerminal = openPseudoTerminal(otherMaster_);
    ASSERT_GE(otherTerminal, 0);
    scene_.otherTerminal = ptsname(otherMaster_);
    // Only the name is needed from here on; the open otherMaster_ keeps that terminal in
    // existence.
    close(otherTerminal);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);  // inherited: no CLOEXEC
    scene_.inherited = pair[0];
    peer_ = pair[1];
    listenLocally();
    listenOnTcp();
  }
  // Descriptors start as -1, so after a SetUp that stopped early only those really opened are
  // closed. The file in /dev/shm lies outside both temporary folders and has to be removed by
  // name.
  void TearDown() override {
    for (int fd : {scene_.openFile, scene_.terminal, master_, otherMaster_, scene_.inherited, peer_,
                   local_, abstract_, tcp_}) {
      if (fd >= 0) close(fd);
    }
    std::error_code ignored;
    std::filesystem::remove(shared_, ignored);
  }

  void listenLocally() {
    scene_.localSocket = (elsewhere_.path() / "socket").string();
    scene_.abstractSocket = "tarnic-test-" + std::to_string(getpid());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, scene_.localSocket.c_str(), sizeof address.sun_path - 1);
    local_ = listening(AF_UNIX, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ASSERT_GE(local_, 0);
    // Clears the path of the first socket, whose remaining bytes could otherwise be left in the
    // address.
    address = {};
    address.sun_family = AF_UNIX;
    // Starts at index 1: the zero byte before it is what makes the name abstract.
    std::memcpy(address.sun_path + 1, scene_.abstractSocket.data(), scene_.abstractSocket.size());
    auto size =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + scene_.abstractSocket.size());
    abstract_ = listening(AF_UNIX, reinterpret_cast<sockaddr*>(&address), size);
    ASSERT_GE(abstract_, 0);
  }

  void listenOnTcp() {
    sockaddr_in address = loopback(0);
    tcp_ = listening(AF_INET, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ASSERT_GE(tcp_, 0);
    socklen_t size = sizeof address;
    // The bind asked for port 0, so only now can the port the kernel chose be learned; the child
    // connects to it.
    ASSERT_EQ(getsockname(tcp_, reinterpret_cast<sockaddr*>(&address), &size), 0);
    scene_.tcpPort = ntohs(address.sin_port);
  }

  // What the child's attempts must have left as it was, seen from here.
  void expectNothingChanged() {
    // The exact list catches both sides: a file that was removed or renamed, and any of "new",
    // "made", "renamed", "sub", "linked", "symlinked" or "fifo" that was created.
    EXPECT_EQ(namesIn(folder_.path()),
              (std::vector<std::string>{"existing", "outside", "shared.CNM", "written"}));
    EXPECT_EQ(contentOf(folder_.path() / "existing"), "kept");
    struct stat status {};
    ASSERT_EQ(stat((folder_.path() / "existing").c_str(), &status), 0);
    // 07777 leaves out the file-type bits. With a umask of 022 the expected mode is 0666 & ~022 =
    // 0644.
    EXPECT_EQ(status.st_mode & 07777, 0666u & ~currentUmask());
    EXPECT_EQ(getxattr((folder_.path() / "existing").c_str(), "user.tarnic", nullptr, 0), -1);
    int flags = fcntl(master_, F_GETFL);
    // Without this, the read below would block when nothing was typed, which is the expected case.
    // The master has a description of its own, so this does not set the flag that is checked on
    // the terminal side further down.
    ASSERT_EQ(fcntl(master_, F_SETFL, flags | O_NONBLOCK), 0);
    char typed[16];
    // A key put into the terminal's input is echoed while ECHO is on, and the echo arrives at the
    // master.
    EXPECT_EQ(read(master_, typed, sizeof typed), -1) << "a key typed into the terminal";
    EXPECT_EQ(fcntl(scene_.terminal, F_GETFL) & O_NONBLOCK, 0)
        << "the shared terminal description became non-blocking";
    // After TIOCEXCL a further open fails with EBUSY for an unprivileged user, so a fresh open
    // shows whether the lock took hold.
    int again = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(again, 0) << "the terminal was locked against opening";
    if (again >= 0) close(again);
    ASSERT_EQ(fcntl(peer_, F_SETFL, O_NONBLOCK), 0);
    EXPECT_EQ(read(peer_, typed, sizeof typed), -1) << "the inherited socket was written to";
    EXPECT_NE(getpriority(PRIO_PROCESS, 0), 19);
  }

  // The umask can only be read by setting it, so it is 0 for a moment and then put back. It
  // belongs to the whole process: no other thread should be creating files meanwhile.
  static mode_t currentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
  }

  TempFolder folder_;
  TempFolder elsewhere_;
  Scene scene_;
  std::string shared_;
  int master_ = -1;
  int otherMaster_ = -1;
  int peer_ = -1;
  int local_ = -1;
  int abstract_ = -1;
  int tcp_ = -1;
};

TEST_F(Confinement, WholeFromTheConfiningThread) {
  if (!TARNIC_SECCOMP_FILTER) GTEST_SKIP() << "built without libseccomp: no system call filter";
  if (!kernelHasSeccompFilters()) GTEST_SKIP() << "this kernel has no seccomp filters";
  // Needed although the filter is there: the rows for devices and other terminals expect EACCES,
  // which is Landlock's answer.
  if (landlockVersion() < 1) GTEST_SKIP() << "this kernel has no Landlock, or it is switched off";
  expectOutcomes(Setting::whole, From::confiningThread, scene_);
  expectNothingChanged();
  // Checks from outside that the allowed write arrived. This holds after a single child; two
  // children of one fixture share the file offset and would leave "keptkept".
  EXPECT_EQ(contentOf(folder_.path() / "written"), "kept");
}

TEST_F(Confinement, WholeFromAThreadStartedAfter) {
  if (!TARNIC_SECCOMP_FILTER) GTEST_SKIP() << "built without libseccomp: no system call filter";
  if (!kernelHasSeccompFilters()) GTEST_SKIP() << "this kernel has no seccomp filters";
  if (landlockVersion() < 1) GTEST_SKIP() << "this kernel has no Landlock, or it is switched off";
  expectOutcomes(Setting::whole, From::laterThread, scene_);
  expectNothingChanged();
}

// Landlock holds by itself, whatever the filter: a build without libseccomp
// still refuses these.
TEST_F(Confinement, LandlockAloneFromBothThreads) {
  if (landlockVersion() < 1) GTEST_SKIP() << "this kernel has no Landlock, or it is switched off";
  expectOutcomes(Setting::landlockOnly, From::confiningThread, scene_);
  // A second child forked from the same unconfined parent: what the first one gave up does not
  // carry over to it.
  expectOutcomes(Setting::landlockOnly, From::laterThread, scene_);
  expectNothingChanged();
}

// Every call the filter ever refused by name, and every argument it refused
// of a call it checks, each made raw with arguments that do nothing where the
// call is let through: an invalid descriptor, address or flags, so that the
// kernel's own answer (EBADF, EFAULT, EINVAL, ...) tells a call that passed
// the filter from one it refused (ENOSYS).
struct RawCall {
  const char* what;
  long number;
  long arguments[6] = {-1, -1, -1, -1, -1, -1};
};

constexpr long PIDFD_GETFD = 438;
constexpr long SOFT_OFFLINE = 101;  // madvise's advice, which older headers lack
constexpr long IO_URING_ENTER = 426;
constexpr long IO_URING_REGISTER = 427;
constexpr long OPEN_TREE = 428;
constexpr long MOVE_MOUNT = 429;
constexpr long FSOPEN = 430;
constexpr long FSCONFIG = 431;
constexpr long FSMOUNT = 432;
constexpr long FSPICK = 433;
constexpr long PROCESS_MADVISE = 440;
constexpr long MOUNT_SETATTR = 442;
constexpr long LANDLOCK_CREATE_RULESET = 444;
constexpr long LANDLOCK_ADD_RULE = 445;
constexpr long REMOVEXATTRAT = 466;

const RawCall REFUSED_CALLS[] = {
// The calls only some architectures have kept.
#if defined(__x86_64__)
    {"creat", SYS_creat},
    {"fork", SYS_fork},
    {"vfork", SYS_vfork},
    {"chmod", SYS_chmod},
    {"chown", SYS_chown},
    {"lchown", SYS_lchown},
    {"utime", SYS_utime},
    {"utimes", SYS_utimes},
    {"futimesat", SYS_futimesat},
    {"open for writing", SYS_open, {-1, O_WRONLY, 0}},
    {"open for reading and writing", SYS_open, {-1, O_RDWR, 0}},
    {"open to create", SYS_open, {-1, O_CREAT, 0}},
    {"open to truncate", SYS_open, {-1, O_TRUNC, 0}},
#endif
    {"openat for writing", SYS_openat, {-1, -1, O_WRONLY, 0}},
    {"openat for reading and writing", SYS_openat, {-1, -1, O_RDWR, 0}},
    {"openat to create", SYS_openat, {-1, -1, O_CREAT, 0}},
    {"openat to truncate", SYS_openat, {-1, -1, O_TRUNC, 0}},
    {"clone a process", SYS_clone, {SIGCHLD, 0, 0, 0, 0, 0}},
    {"unshare but the descriptor table", SYS_unshare},
    {"kill another process", SYS_kill},
    {"tgkill another process", SYS_tgkill},
    {"prlimit64 of another process", SYS_prlimit64},
    {"madvise to poison a page", SYS_madvise, {-1, 4096, MADV_HWPOISON}},
    {"madvise to take a page offline", SYS_madvise, {-1, 4096, SOFT_OFFLINE}},
    {"madvise to poison a page, high bits set",
     SYS_madvise,
     {-1, 4096, (1L << 32) | MADV_HWPOISON}},
    {"tkill", SYS_tkill},
    {"rt_sigqueueinfo", SYS_rt_sigqueueinfo},
    {"rt_tgsigqueueinfo", SYS_rt_tgsigqueueinfo},
    {"pidfd_send_signal", PIDFD_SEND_SIGNAL},
    {"pidfd_open", PIDFD_OPEN},
    {"pidfd_getfd", PIDFD_GETFD},
    {"landlock_create_ruleset", LANDLOCK_CREATE_RULESET},
    {"landlock_add_rule", LANDLOCK_ADD_RULE},
    {"ioctl TIOCSTI", SYS_ioctl, {-1, TIOCSTI, 0}},
    {"ioctl TIOCEXCL", SYS_ioctl, {-1, TIOCEXCL, 0}},
    {"ioctl TIOCNXCL", SYS_ioctl, {-1, TIOCNXCL, 0}},
    {"ioctl TIOCSETD", SYS_ioctl, {-1, TIOCSETD, 0}},
    {"ioctl TIOCSCTTY", SYS_ioctl, {-1, TIOCSCTTY, 0}},
    {"ioctl TIOCNOTTY", SYS_ioctl, {-1, TIOCNOTTY, 0}},
    {"ioctl TIOCCONS", SYS_ioctl, {-1, TIOCCONS, 0}},
    {"ioctl TIOCLINUX", SYS_ioctl, {-1, TIOCLINUX, 0}},
    {"ioctl TIOCSPGRP", SYS_ioctl, {-1, TIOCSPGRP, 0}},
    {"ioctl TIOCSWINSZ", SYS_ioctl, {-1, TIOCSWINSZ, 0}},
    {"ioctl TIOCVHANGUP", SYS_ioctl, {-1, TIOCVHANGUP, 0}},
    {"ioctl TIOCSLCKTRMIOS", SYS_ioctl, {-1, TIOCSLCKTRMIOS, 0}},
    {"ioctl TCFLSH", SYS_ioctl, {-1, TCFLSH, 0}},
    {"ioctl TCXONC", SYS_ioctl, {-1, TCXONC, 0}},
    {"ioctl FIONBIO", SYS_ioctl, {-1, FIONBIO, 0}},
    {"ioctl FIOASYNC", SYS_ioctl, {-1, FIOASYNC, 0}},
    {"ioctl FS_IOC_SETFLAGS", SYS_ioctl, {-1, static_cast<long>(FS_IOC_SETFLAGS), 0}},
    {"ioctl FS_IOC_FSSETXATTR", SYS_ioctl, {-1, static_cast<long>(FS_IOC_FSSETXATTR), 0}},
    {"fcntl F_SETFL", SYS_fcntl, {-1, F_SETFL, 0}},
    {"fcntl F_SETOWN", SYS_fcntl, {-1, F_SETOWN, 0}},
    {"fcntl F_SETOWN_EX", SYS_fcntl, {-1, F_SETOWN_EX, 0}},
    {"fcntl F_SETSIG", SYS_fcntl, {-1, F_SETSIG, 0}},
    {"fcntl F_SETLEASE", SYS_fcntl, {-1, F_SETLEASE, 0}},
    {"fcntl F_NOTIFY", SYS_fcntl, {-1, F_NOTIFY, 0}},
    {"fcntl F_SETLK", SYS_fcntl, {-1, F_SETLK, 0}},
    {"fcntl F_SETLKW", SYS_fcntl, {-1, F_SETLKW, 0}},
    {"fcntl F_OFD_SETLK", SYS_fcntl, {-1, F_OFD_SETLK, 0}},
    {"fcntl F_OFD_SETLKW", SYS_fcntl, {-1, F_OFD_SETLKW, 0}},
    {"fcntl F_SETPIPE_SZ", SYS_fcntl, {-1, F_SETPIPE_SZ, 0}},
    {"fcntl F_ADD_SEALS", SYS_fcntl, {-1, F_ADD_SEALS, 0}},
    {"execve", SYS_execve},
    {"execveat", SYS_execveat},
    {"ptrace", SYS_ptrace},
    {"process_vm_readv", SYS_process_vm_readv},
    {"process_vm_writev", SYS_process_vm_writev},
    {"process_madvise", PROCESS_MADVISE},
    {"kcmp", SYS_kcmp},
    {"setpriority", SYS_setpriority},
    {"sched_setaffinity", SYS_sched_setaffinity},
    {"sched_setscheduler", SYS_sched_setscheduler},
    {"sched_setparam", SYS_sched_setparam},
    {"sched_setattr", SYS_sched_setattr},
    {"ioprio_set", SYS_ioprio_set},
    {"migrate_pages", SYS_migrate_pages},
    {"move_pages", SYS_move_pages},
    {"perf_event_open", SYS_perf_event_open},
    {"socket", SYS_socket},
    {"socketpair", SYS_socketpair},
    {"connect", SYS_connect},
    {"bind", SYS_bind},
    {"listen", SYS_listen},
    {"accept", SYS_accept},
    {"accept4", SYS_accept4},
    {"sendto", SYS_sendto},
    {"sendmsg", SYS_sendmsg},
    {"sendmmsg", SYS_sendmmsg},
    {"io_uring_setup", IO_URING_SETUP},
    {"io_uring_enter", IO_URING_ENTER},
    {"io_uring_register", IO_URING_REGISTER},
    {"fchmod", SYS_fchmod},
    {"fchmodat", SYS_fchmodat},
    {"fchmodat2", FCHMODAT2},
    {"fchown", SYS_fchown},
    {"fchownat", SYS_fchownat},
    {"utimensat", SYS_utimensat},
    {"setxattr", SYS_setxattr},
    {"lsetxattr", SYS_lsetxattr},
    {"fsetxattr", SYS_fsetxattr},
    {"removexattr", SYS_removexattr},
    {"lremovexattr", SYS_lremovexattr},
    {"fremovexattr", SYS_fremovexattr},
    {"setxattrat", SETXATTRAT},
    {"removexattrat", REMOVEXATTRAT},
    {"file_setattr", FILE_SETATTR},
    {"truncate", SYS_truncate},
    {"ftruncate", SYS_ftruncate},
    {"mq_open", SYS_mq_open},
    {"mq_unlink", SYS_mq_unlink},
    {"mq_timedsend", SYS_mq_timedsend},
    {"shmget", SYS_shmget},
    {"shmat", SYS_shmat},
    {"shmctl", SYS_shmctl},
    {"msgget without creating", SYS_msgget, {-1, 0}},
    {"msgsnd", SYS_msgsnd},
    {"msgctl", SYS_msgctl},
    {"semget", SYS_semget},
    {"semop", SYS_semop},
    {"semctl", SYS_semctl},
    {"add_key", SYS_add_key},
    {"request_key", SYS_request_key},
    {"keyctl", SYS_keyctl},
    {"mount", SYS_mount},
    {"umount2", SYS_umount2},
    {"setns", SYS_setns},
    {"bpf", SYS_bpf},
    {"chroot", SYS_chroot},
    {"pivot_root", SYS_pivot_root},
    {"open_tree", OPEN_TREE},
    {"move_mount", MOVE_MOUNT},
    {"fsopen", FSOPEN},
    {"fsconfig", FSCONFIG},
    {"fsmount", FSMOUNT},
    {"fspick", FSPICK},
    {"mount_setattr", MOUNT_SETATTR},
    {"open_by_handle_at", SYS_open_by_handle_at},
    {"userfaultfd", SYS_userfaultfd},
    {"seccomp", SYS_seccomp},
};

// Makes every call of REFUSED_CALLS in a confined child, from the confining
// thread or a thread started after; each one's errno, or 0 where it worked.
std::vector<int> rawCallsConfined(From from, const Scene& scene) {
  return resultsOfConfinedChild<int>(Setting::whole, from, scene, [](int channel) {
    pid_t self = getpid();
    for (const RawCall& call : REFUSED_CALLS) {
      const long* a = call.arguments;
      errno = 0;
      long result = syscall(call.number, a[0], a[1], a[2], a[3], a[4], a[5]);
      // A process made where it should not have been ends at once.
      if (getpid() != self) _exit(0);
      send(channel, result == -1 ? errno : 0);
    }
  });
}

TEST_F(Confinement, EveryCallOnceRefusedByNameOrArgumentIsRefusedByTheFilter) {
  if (!TARNIC_SECCOMP_FILTER) GTEST_SKIP() << "built without libseccomp: no system call filter";
  if (!kernelHasSeccompFilters()) GTEST_SKIP() << "this kernel has no seccomp filters";
  for (From from : {From::confiningThread, From::laterThread}) {
    std::vector<int> errors = rawCallsConfined(from, scene_);
    const char* thread = from == From::laterThread ? " (a later thread)" : "";
    ASSERT_EQ(errors.size(), std::size(REFUSED_CALLS))
        << "the confined child ended early" << thread;
    for (std::size_t i = 0; i < errors.size(); ++i) {
      EXPECT_EQ(errors[i], ENOSYS)
          << REFUSED_CALLS[i].what << thread << ": " << std::strerror(errors[i]);
    }
  }
  expectNothingChanged();
}

// Runs `attempt` in a child that confined itself; the child's wait status.
template <typename Run>
int statusOfConfinedChild(Run attempt) {
  // Status 0 means that the attempt returned and the child went on to its end; a kill by the
  // filter shows as a signal instead.
  pid_t child = fork();
  if (child == 0) {
    confineProcess();
    attempt();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// A call through another architecture's entry: on x86-64 the 32-bit one
// (int 0x80) and x32's numbers.
void callThroughAnotherEntry(bool x32) {
#if defined(__x86_64__)
  long result = 0;
  if (x32) {
    // x32 calls use the ordinary x86-64 entry and are marked by bit 30 of the number, so a filter
    // that checks only the architecture does not tell them apart.
    result = syscall(0x40000000L | SYS_getpid);
  } else {
    // The 32-bit table has its own numbering, in which 20 is getpid. In both branches the call
    // itself is harmless, so what ends the child can only be the way it was entered.
    long getpid32 = 20;
    asm volatile("int $0x80" : "=a"(result) : "a"(getpid32) : "memory");
  }
  (void)result;
#else
  (void)x32;
#endif
}

TEST(ConfinementOfOtherEntries, ACallThroughAnotherArchitectureEndsTheWholeProcess) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the other entries tried here are x86-64's";
#endif
  if (!TARNIC_SECCOMP_FILTER || !kernelHasSeccompFilters()) GTEST_SKIP() << "no seccomp filter";
  for (bool x32 : {false, true}) {
    for (bool fromThread : {false, true}) {
      int status = statusOfConfinedChild([&] {
        if (fromThread) {
          // Only the whole process ending stops the main thread from going on.
          std::thread([x32] { callThroughAnotherEntry(x32); }).join();
        } else {
          callThroughAnotherEntry(x32);
        }
      });
      // SIGSYS is the signal the kernel reports for a process that seccomp killed. Had the call
      // merely failed with an error, the child would have reached its _exit(0).
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS)
          << (x32 ? "x32" : "int 0x80") << (fromThread ? " from a thread" : "") << ": status "
          << status;
    }
  }
}

// A thread that exists when the process confines itself, on a kernel whose
// Landlock cannot reach it from another thread (before version 8): it can
// write until it confines itself, and not after.
TEST(ConfinementOfOtherThreads, AThreadRunningBeforeConfinesItself) {
  long abi = landlockVersion();
  if (abi < 1) GTEST_SKIP() << "this kernel has no Landlock, or it is switched off";
  TempFolder folder;
  std::string before = (folder.path() / "before").string();
  std::string after = (folder.path() / "after").string();
  int status = 0;
  pid_t child = fork();
  if (child == 0) {
    // The pipe sets the order of the two threads: `existing` waits in read until the main thread
    // has restricted itself and written one byte.
    int go[2];
    if (pipe(go) != 0) _exit(10);
    // A later failing step overwrites the code of an earlier one, so the status names the last
    // step that went wrong.
    int result = 0;
    std::thread existing([&] {
      char byte = 0;
      if (read(go[0], &byte, 1) != 1) result = 11;
      // Not yet confined: the test would show nothing otherwise.
      if (!opened(open(before.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600))) result = 12;
      if (!confineCallingThread()) result = 13;
      if (opened(open(after.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600))) result = 14;
    });
    // This setting belongs to the calling thread and does not reach `existing`, which is why
    // confineCallingThread makes the same call for itself.
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    // From version 8 on the restriction would reach the other thread too and leave nothing to
    // show. The cap turns 9 into 7 and leaves 5 as it is.
    if (!restrictWithLandlock(std::min(abi, 7L))) _exit(15);
    // Confirms that this thread is restricted before the other one is let go; otherwise the file
    // that thread creates would prove nothing.
    if (opened(open(before.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600))) _exit(16);
    if (write(go[1], "x", 1) != 1) _exit(17);
    existing.join();
    _exit(result);
  }
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "11-14: the thread's steps (14: it could still write), 15-17: the confining thread's";
  EXPECT_TRUE(std::filesystem::exists(before));
  EXPECT_FALSE(std::filesystem::exists(after));
}

// Through the public calls, on whatever this kernel has.
TEST(ConfinementOfOtherThreads, AfterConfineProcessAnExistingThreadCannotWrite) {
  if (landlockVersion() < 1) GTEST_SKIP() << "this kernel has no Landlock, or it is switched off";
  TempFolder folder;
  std::string path = (folder.path() / "after").string();
  pid_t child = fork();
  if (child == 0) {
    int go[2];
    if (pipe(go) != 0) _exit(10);
    int result = 0;
    // Unlike in the test before, this thread may already be restricted when it wakes, so nothing
    // is said about writing before confineCallingThread. Where the filter is active it already
    // covers this thread, so it also has to allow the calls confineCallingThread makes.
    std::thread existing([&] {
      char byte = 0;
      if (read(go[0], &byte, 1) != 1) result = 11;
      if (!confineCallingThread()) result = 12;
      if (opened(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600))) result = 13;
    });
    confineProcess();
    if (write(go[1], "x", 1) != 1) _exit(14);
    existing.join();
    _exit(result);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ConfinementOfOtherThreads, BeforeTheProcessConfinesItselfAThreadCannotConfineItself) {
  pid_t child = fork();
  // The parent never confines itself, since the tests do that in children, so this child starts
  // with no ruleset to take over. Without Landlock the answer is false as well, so no kernel has
  // to be skipped.
  if (child == 0) _exit(confineCallingThread() ? 1 : 0);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// What a thread of a confined process could open that it must not: another
// terminal of the user's and a device the process does not hold. Each bit
// set is one that opened.
int devicesOpened(const std::string& otherTerminal) {
  int opened = 0;
  int fd = open(otherTerminal.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) opened |= 1;
  if (fd >= 0) close(fd);
  fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) opened |= 2;
  if (fd >= 0) close(fd);
  return opened;
}

// One "Name:" field of /proc/<pid>/task/<tid>/status, for every thread.
std::vector<std::string> fieldOfEveryThread(pid_t pid, const std::string& name) {
  std::vector<std::string> values;
  std::error_code error;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind(name + ":", 0) != 0) continue;
      auto value = line.find_first_not_of(" \t", name.size() + 1);
      values.push_back(value == std::string::npos ? "" : line.substr(value));
    }
  }
  return values;
}

void waitUntil(const std::atomic<bool>& flag) {
  while (!flag.load()) usleep(200);
}

// As the program has it: a thread that was running before the process
// confined itself (the watching thread), the confining thread, and a reader
// started after. Seen from outside, every thread has the filter and no new
// privileges; from inside, none of them opens another terminal or a device.
// The thread that was running is left to the kernel where Landlock can reach
// it (version 8 on); before, it confines itself, as the watching thread does.
TEST(ConfinementOfOtherThreads, EveryThreadSeenFromOutsideIsConfined) {
  long abi = landlockVersion();
  if (abi < 1) GTEST_SKIP() << "this kernel has no Landlock, or it is switched off";
  bool filtered = TARNIC_SECCOMP_FILTER && kernelHasSeccompFilters();
  int master = -1;
  int terminal = openPseudoTerminal(master);
  ASSERT_GE(terminal, 0);
  close(terminal);
  std::string otherTerminal = ptsname(master);
  int results[2], go[2];
  ASSERT_EQ(pipe2(results, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
  pid_t child = fork();
  if (child == 0) {
    close(results[0]);
    close(go[1]);
    std::atomic<bool> confined{false}, beforeDone{false}, afterDone{false};
    int opened[3] = {-1, -1, -1};  // the confining thread, the one before, the one after
    auto stay = [&] {
      char byte = 0;
      while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
      }
    };
    std::thread before([&] {
      waitUntil(confined);
      if (abi < 8) confineCallingThread();
      opened[1] = devicesOpened(otherTerminal);
      beforeDone = true;
      stay();
    });
    const int kept[] = {results[1], go[0]};
    closeDescriptorsExcept(kept);
    confineProcess();
    confined = true;
    std::thread after([&] {
      opened[2] = devicesOpened(otherTerminal);
      afterDone = true;
      stay();
    });
    opened[0] = devicesOpened(otherTerminal);
    waitUntil(beforeDone);
    waitUntil(afterDone);
    if (write(results[1], opened, sizeof opened) != sizeof opened) _exit(2);
    stay();
    _exit(0);  // the two threads with it
  }
  close(results[1]);
  close(go[0]);
  int opened[3] = {-1, -1, -1};
  bool reported = read(results[0], opened, sizeof opened) == sizeof opened;
  std::vector<std::string> privileges = fieldOfEveryThread(child, "NoNewPrivs");
  std::vector<std::string> filters = fieldOfEveryThread(child, "Seccomp");
  close(go[1]);
  close(results[0]);
  close(master);
  int status = -1;
  waitpid(child, &status, 0);
  ASSERT_TRUE(reported) << "the child ended early: " << status;
  const char* threads[] = {"the confining thread", "a thread running before",
                           "a thread started after"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(opened[i] & 1, 0) << threads[i] << " opened another terminal";
    EXPECT_EQ(opened[i] & 2, 0) << threads[i] << " opened a device";
  }
  // Every thread, the three of the test and any a sanitizer runs beside them.
  EXPECT_GE(privileges.size(), 3u);
  EXPECT_EQ(privileges, std::vector<std::string>(privileges.size(), "1"));
  if (filtered) {
    EXPECT_EQ(filters.size(), privileges.size());
    EXPECT_EQ(filters, std::vector<std::string>(filters.size(), "2"))
        << "2: a seccomp filter is in force";
  }
}

// A kernel without seccomp filters, or a sandbox around the program whose own
// filter refuses seccomp() (as this child's does), takes no filter: Landlock,
// which otherwise leaves truncating to the filter, then refuses it itself.
TEST(ConfinementWithoutTheFilter, TruncatingIsStillRefused) {
  if (landlockVersion() < 3) GTEST_SKIP() << "this kernel's Landlock cannot refuse truncating";
  TempFolder folder;
  std::string path = folder.write("existing", "kept").string();
  pid_t child = fork();
  if (child == 0) {
    sock_filter refuseSeccomp[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_seccomp, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(refuseSeccomp)), refuseSeccomp};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
      _exit(10);
    }
    confineProcess();
    int fd = open(path.c_str(), O_RDONLY | O_TRUNC | O_CLOEXEC);
    bool openRefused = fd < 0 && errno == EACCES;
    if (fd >= 0) close(fd);
    bool truncateRefused = truncate(path.c_str(), 0) != 0 && errno == EACCES;
    _exit(!openRefused ? 1 : !truncateRefused ? 2 : 0);
  }
  int status = -1;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened with O_TRUNC; 2: truncated by name; 10: set-up";
  EXPECT_EQ(contentOf(folder.path() / "existing"), "kept");
}

// A ruleset the kernel cannot make (no descriptor left for it) is no
// confinement, and is not reported as one.
// The folder the process reads gets a rule of its own only for what is
// granted already: named as that folder, /dev or a folder under it opens
// nothing there.
TEST(LandlockLayer, AFolderUnderDevNamedForReadingGrantsNothingThere) {
  if (landlockVersion() < 1) GTEST_SKIP() << "this kernel has no Landlock";
  std::error_code error;
  std::filesystem::path shm =
      std::filesystem::path("/dev/shm") / ("tarnic-test-" + std::to_string(getpid()));
  // False also when /dev/shm is missing or cannot be written to; then only /dev itself is tried.
  bool withShm = std::filesystem::create_directory(shm, error);
  if (withShm) std::ofstream(shm / "0001.CNM") << "Subject: in /dev\n";
  for (const std::string& folder : {std::string("/dev"), shm.string()}) {
    if (folder != "/dev" && !withShm) continue;
    pid_t child = fork();
    if (child == 0) {
      int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) _exit(3);
      confineProcess(fd);
      const char* inside = folder == "/dev" ? "null" : "0001.CNM";
      // The descriptor was opened before the confinement, but Landlock judges the file that is
      // opened, not the folder it is reached from. The && makes sure errno is read only after a
      // failed open.
      bool refused = openat(fd, inside, O_RDONLY | O_CLOEXEC) < 0 && errno == EACCES;
      // Naming a folder must not open up the rest of /dev either. When the folder is /dev itself,
      // this is the same file reached by its full path.
      bool nullRefused = open("/dev/null", O_RDONLY | O_CLOEXEC) < 0 && errno == EACCES;
      _exit(refused && nullRefused ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << folder << ": " << status;
  }
  if (withShm) std::filesystem::remove_all(shm, error);
}

// /dev is known by what it is, not only by its name: a top-level entry that
// is /dev under another name (a link to it, or /dev mounted again) grants
// nothing, nor does the folder read when it lies under such an alias, from
// the confining thread or a thread started after. The child
// gets a root of its own in a user and mount namespace, holding /dev and
// both kinds of alias.
TEST(LandlockLayer, ATopLevelEntryThatIsDevUnderAnotherNameGrantsNothing) {
  if (landlockVersion() < 1) GTEST_SKIP() << "this kernel has no Landlock, or it is switched off";
  TempFolder root;
  for (const char* name : {"dev", "mounted-again"}) create_directory(root.path() / name);
  std::filesystem::create_symlink("/dev", root.path() / "linked");
  int master = -1;
  int terminal = openPseudoTerminal(master);
  ASSERT_GE(terminal, 0);
  close(terminal);
  std::string otherTerminal = ptsname(master);
  constexpr int NO_NAMESPACE = 77;
  pid_t child = fork();
  if (child == 0) {
    std::string dev = (root.path() / "dev").string();
    std::string again = (root.path() / "mounted-again").string();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("/dev", dev.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
        mount("/dev", again.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
        chroot(root.path().c_str()) != 0 || chdir("/") != 0) {
      _exit(NO_NAMESPACE);
    }
    // The other terminal and a device, by /dev and by both aliases.
    std::string name = otherTerminal.substr(std::strlen("/dev/"));
    std::vector<std::string> paths;
    for (const char* top : {"/dev/", "/linked/", "/mounted-again/"}) {
      if (access((top + name).c_str(), F_OK) != 0) _exit(NO_NAMESPACE);
      paths.push_back(top + name);
      paths.push_back(std::string(top) + "null");
    }
    // The folder read, named by an alias: the walk up from it finds /dev.
    int folder = open("/mounted-again/pts", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) _exit(NO_NAMESPACE);
    confineProcess(folder);
    auto anyOpened = [&] {
      int opened = 0;
      for (std::size_t i = 0; i < paths.size(); ++i) {
        int fd = open(paths[i].c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 || errno != EACCES) opened |= 1 << i;
        if (fd >= 0) close(fd);
      }
      return opened;
    };
    int fromAfter = -1;
    std::thread([&] { fromAfter = anyOpened(); }).join();
    _exit(anyOpened() != 0 ? 1 : fromAfter != 0 ? 2 : 0);
  }
  int status = -1;
  waitpid(child, &status, 0);
  close(master);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == NO_NAMESPACE) GTEST_SKIP() << "no user and mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: the confining thread, 2: a thread started after, opened a device or terminal";
}

TEST(LandlockLayer, AFailedRulesetIsReportedAsAFailure) {
  long abi = landlockVersion();
  if (abi < 1) GTEST_SKIP() << "this kernel has no Landlock, or it is switched off";
  TempFolder folder;
  std::string path = (folder.path() / "written").string();
  pid_t child = fork();
  if (child == 0) {
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) _exit(10);
    int highest = fcntl(file, F_DUPFD_CLOEXEC, 0);  // the lowest free descriptor, taken
    // Leaves no number free. If `file` is 5 and the duplicate gets 6, the limit becomes 7: only 0
    // to 6 are allowed and all are taken, so the descriptor a ruleset needs cannot be had. Closing
    // the duplicate later frees one for the open that checks writing.
    rlimit limit{static_cast<rlim_t>(highest + 1), static_cast<rlim_t>(highest + 1)};
    if (highest < 0 || setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(11);
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    bool reported = restrictWithLandlock(abi);
    // Still free to write: nothing was restricted.
    bool writes = write(file, "kept", 4) == 4 && close(highest) == 0 &&
                  opened(open(path.c_str(), O_WRONLY | O_CLOEXEC));
    // A report of success counts first, whatever could be written; 0 needs both a reported failure
    // and a process that can still write.
    _exit(reported ? 1 : writes ? 0 : 2);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as confined; 2: restricted after all";
}

// Inherited descriptors go, but for those kept.
TEST(Descriptors, AllButTheStandardOnesAndThoseKeptAreClosed) {
  pid_t child = fork();
  if (child == 0) {
    int a = open("/", O_RDONLY | O_CLOEXEC);
    int b = dup(a);
    int c = fcntl(a, F_DUPFD, 200);
    int d = fcntl(a, F_DUPFD, 201);
    // Out of order and with a negative entry on purpose. If `a` is 3, `b` is 4, `c` 200 and `d`
    // 201, then 4, the range between 5 and 199, and everything from 201 on must go, while 3 and
    // 200 stay.
    const int kept[] = {c, -1, a};
    closeDescriptorsExcept(kept);
    // F_GETFD gives -1 for a number that is not open, so it tests a descriptor without using it.
    bool right = fcntl(STDERR_FILENO, F_GETFD) != -1 && fcntl(a, F_GETFD) != -1 &&
                 fcntl(c, F_GETFD) != -1 && fcntl(b, F_GETFD) == -1 && fcntl(d, F_GETFD) == -1;
    _exit(right ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
