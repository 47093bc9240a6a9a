// What Landlock takes away, for each version of it that a kernel may have.
// The values are the kernel's and never change; they are defined here since
// the installed kernel headers may be older than the running kernel.
#pragma once

#include <cstddef>
#include <cstdint>

namespace landlock {

// File-system rights.
constexpr std::uint64_t EXECUTE = 1ULL << 0;
constexpr std::uint64_t WRITE_FILE = 1ULL << 1;
constexpr std::uint64_t READ_FILE = 1ULL << 2;
constexpr std::uint64_t READ_DIR = 1ULL << 3;
constexpr std::uint64_t REMOVE_DIR = 1ULL << 4;
constexpr std::uint64_t REMOVE_FILE = 1ULL << 5;
constexpr std::uint64_t MAKE_CHAR = 1ULL << 6;
constexpr std::uint64_t MAKE_DIR = 1ULL << 7;
constexpr std::uint64_t MAKE_REG = 1ULL << 8;
constexpr std::uint64_t MAKE_SOCK = 1ULL << 9;
constexpr std::uint64_t MAKE_FIFO = 1ULL << 10;
constexpr std::uint64_t MAKE_BLOCK = 1ULL << 11;
constexpr std::uint64_t MAKE_SYM = 1ULL << 12;
constexpr std::uint64_t REFER = 1ULL << 13;         // version 2
constexpr std::uint64_t TRUNCATE = 1ULL << 14;      // version 3
constexpr std::uint64_t IOCTL_DEV = 1ULL << 15;     // version 5
constexpr std::uint64_t RESOLVE_UNIX = 1ULL << 16;  // version 9
// Network rights (version 4).
constexpr std::uint64_t BIND_TCP = 1ULL << 0;
constexpr std::uint64_t CONNECT_TCP = 1ULL << 1;
// Scopes (version 6).
constexpr std::uint64_t SCOPE_ABSTRACT_UNIX_SOCKET = 1ULL << 0;
constexpr std::uint64_t SCOPE_SIGNAL = 1ULL << 1;
// landlock_restrict_self: every thread of the process at once (version 8).
constexpr std::uint32_t RESTRICT_SELF_TSYNC = 1U << 3;

// The attributes of a ruleset; a kernel reads as much of it as its version
// knows, and is given no more.
struct RulesetAttributes {
  std::uint64_t handledAccessFs;
  std::uint64_t handledAccessNet;
  std::uint64_t scoped;
};

struct Rights {
  RulesetAttributes handled;
  std::size_t attributesSize;
  // Granted beneath every top-level folder but /dev; for a top-level file,
  // only those of its rights that are not a folder's.
  std::uint64_t readBeneath;
  std::uint32_t restrictFlags;
};

// Everything version `abi` can take away, bar reading outside /dev. Where
// the system call filter refuses every way to truncate a file, Landlock does
// not handle truncating: the right costs every open a walk of the file's path
// up to the root.
Rights rightsOf(long abi, bool filterRefusesTruncating);

// For a process that opens nothing at all once confined: every file-system
// right version `abi` knows with nothing granted, no TCP, no abstract local
// sockets beyond the process. Signals are left to the system call filter: a
// helper started before the confinement must still be ended by this process's
// end.
Rights nothingToOpenOf(long abi);

}  // namespace landlock
