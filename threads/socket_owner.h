// Who holds a listening local socket, from the kernel's table of sockets:
// for a name that anybody could have taken first. Linux only.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

// The user of the listening socket bound to the abstract `name` (without its
// leading NUL); none where there is no such socket or the kernel does not
// say (before Linux 5.3).
std::optional<uid_t> listenerOwnerOf(std::string_view name);
