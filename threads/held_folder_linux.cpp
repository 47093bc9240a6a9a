// On Linux the mark is a local stream socket bound to an abstract name made
// of the user and the folder's path, and neither listening nor connected: it
// lives exactly as long as some thread of the helper does, nobody can connect
// to it, and the kernel says who holds it. A run learns whether a name is
// held by trying to bind it; who holds it, from the kernel's table of sockets
// (its owner and inode) and this user's processes. Anybody can bind an
// abstract name first: where another user holds one, the next is taken.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "descriptors/owned_descriptor.h"
#include "threads/held_folder.h"
#include "threads/process_table.h"
#include "threads/socket_owner.h"

namespace {

// Names a folder's mark may have: the first one free is taken.
constexpr int NAMES = 8;

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

// The folder's names share this start, without the leading NUL.
std::string prefixOf(const std::string& folderKey) {
  char name[64];
  int length =
      std::snprintf(name, sizeof name, "tarnic-%u-%016llx", static_cast<unsigned>(getuid()),
                    static_cast<unsigned long long>(fnv1a(folderKey)));
  return std::string(name, static_cast<std::size_t>(length));
}

std::string nameOf(const std::string& prefix, int index) {
  return index == 0 ? prefix : prefix + "-" + std::to_string(index);
}

// The socket bound to the abstract `name`, or -1 with errno set.
int bound(const std::string& name) {
  OwnedDescriptor mark(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (mark.get() < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (bind(mark.get(), reinterpret_cast<sockaddr*>(&address), length) != 0) return -1;
  return mark.release();
}

// Whether the socket bound to a name is the mark of a helper of this user's
// that the kernel is ending. A mark taken away (shut down) is not, whatever
// still holds it; nor is one of another user's.
bool heldByEndingHelper(const BoundSocket& socket) {
  if (socket.owner != getuid() || socket.shutDown) return false;
  for (pid_t holder : processesHolding(socket.inode)) {
    if (killPending(holder)) return true;
  }
  return false;
}

}  // namespace

FolderMark markFolder(const std::string& folderKey) {
  std::string prefix = prefixOf(folderKey);
  // Most runs find the first name free, and look no further.
  int first = bound(nameOf(prefix, 0));
  if (first >= 0) return {false, first};
  if (errno != EADDRINUSE) return {};
  std::optional<std::vector<BoundSocket>> sockets = boundSocketsNamed(prefix);
  if (!sockets) return {};  // the kernel does not say who holds the name
  FolderMark mark;
  for (int index = 0; index < NAMES; ++index) {
    std::string name = nameOf(prefix, index);
    const BoundSocket* holder = nullptr;
    for (const BoundSocket& socket : *sockets) {
      if (socket.name == name) holder = &socket;
    }
    if (holder != nullptr && heldByEndingHelper(*holder)) {
      if (mark.descriptor >= 0) close(mark.descriptor);
      return {true, -1};
    }
    if (holder == nullptr && mark.descriptor < 0) mark.descriptor = bound(name);
  }
  return mark;
}

std::string folderMarkName(const std::string& folderKey) {
  return nameOf(prefixOf(folderKey), 0);
}

void unmarkFolderRead(int mark) {
  // A socket shut down is no mark, whichever table still holds it.
  (void)shutdown(mark, SHUT_RDWR);
  close(mark);
}

std::string folderKeyOf(const std::string& mailPath) {
  if (!mailPath.empty() && mailPath.front() == '/') return mailPath;
  // The working folder's path comes from the kernel's own record of it.
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) return mailPath;
  return std::string(here) + "/" + mailPath;
}
