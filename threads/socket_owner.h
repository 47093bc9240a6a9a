// The local sockets bound to abstract names, from the kernel's table of
// sockets: who owns each, which socket it is, and whether it was shut down.
// For names that anybody could have taken first. Linux only.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct BoundSocket {
  std::string name;  // without the leading NUL
  uid_t owner = 0;
  ino_t inode = 0;
  bool shutDown = false;
};

// Every stream socket bound, listening or not, to an abstract name that
// starts with `prefix`; none where the kernel does not say (before Linux
// 5.3 it gives no owner).
std::optional<std::vector<BoundSocket>> boundSocketsNamed(std::string_view prefix);
