#include "sandbox/landlock_rights.h"

namespace landlock {

namespace {

// The first version's rights: running, reading and writing files, reading
// folders, and making and removing every kind of entry (a rename or a link
// is a make plus a remove; this version refuses those across folders).
constexpr std::uint64_t FIRST_RIGHTS = EXECUTE | WRITE_FILE | READ_FILE | READ_DIR | REMOVE_DIR |
                                       REMOVE_FILE | MAKE_CHAR | MAKE_DIR | MAKE_REG | MAKE_SOCK |
                                       MAKE_FIFO | MAKE_BLOCK | MAKE_SYM;

}  // namespace

Rights rightsOf(long abi, bool filterRefusesTruncating) {
  Rights rights{};
  std::uint64_t& fs = rights.handled.handledAccessFs;
  fs = FIRST_RIGHTS;
  if (abi >= 2) fs |= REFER;  // links and renames across folders
  if (abi >= 3 && !filterRefusesTruncating) fs |= TRUNCATE;
  if (abi >= 5) fs |= IOCTL_DEV;     // requests on devices opened from now on
  if (abi >= 9) fs |= RESOLVE_UNIX;  // connecting to named local sockets
  rights.attributesSize = sizeof rights.handled.handledAccessFs;
  if (abi >= 4) {
    rights.handled.handledAccessNet = BIND_TCP | CONNECT_TCP;
    rights.attributesSize += sizeof rights.handled.handledAccessNet;
  }
  if (abi >= 6) {
    rights.handled.scoped = SCOPE_ABSTRACT_UNIX_SOCKET | SCOPE_SIGNAL;
    rights.attributesSize += sizeof rights.handled.scoped;
  }
  rights.readBeneath = READ_FILE | READ_DIR;
  if (abi >= 8) rights.restrictFlags = RESTRICT_SELF_TSYNC;
  return rights;
}

Rights nothingToOpenOf(long abi) {
  // Truncating costs nothing to handle where nothing is opened.
  Rights rights = rightsOf(abi, false);
  if (abi >= 6) rights.handled.scoped = SCOPE_ABSTRACT_UNIX_SOCKET;
  rights.readBeneath = 0;
  return rights;
}

}  // namespace landlock
