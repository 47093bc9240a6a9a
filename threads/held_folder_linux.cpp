// On Linux the mark is an abstract local socket named after the user and the
// folder's path, listening and never answering: it lives exactly as long as
// some thread of the helper does, it is found by connecting to it, and the
// kernel says who holds it (SO_PEERCRED). A holder of another user is not
// believed, and one whose process is alive and not ending (a run reading the
// same folder right now) is not a stuck one.
#include <fcntl.h>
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

#include "threads/held_folder.h"
#include "threads/owned_descriptor.h"
#include "threads/socket_owner.h"

namespace {

constexpr int SIGKILL_BIT = 9;

long streamSocket() {
  return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

// The abstract name, without its leading NUL.
std::string nameOf(const std::string& folderKey) {
  char name[64];
  int length =
      std::snprintf(name, sizeof name, "tarnic-%u-%016llx", static_cast<unsigned>(getuid()),
                    static_cast<unsigned long long>(fnv1a(folderKey)));
  return std::string(name, static_cast<std::size_t>(length));
}

// The abstract name, its leading NUL included; returns its length.
socklen_t addressOf(const std::string& folderKey, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  std::string name = nameOf(folderKey);
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

std::string readSmallFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char text[4096];
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

bool sigkillIn(std::string_view status, std::string_view field) {
  std::size_t at = status.find(field);
  if (at == std::string_view::npos) return false;
  unsigned long long mask = std::strtoull(status.data() + at + field.size(), nullptr, 16);
  return (mask >> (SIGKILL_BIT - 1)) & 1U;
}

// Told to end and not gone: its first thread has ended and another stays
// (a zombie leader), or SIGKILL waits to be taken.
bool endingProcess(pid_t pid) {
  std::string status = readSmallFile("/proc/" + std::to_string(pid) + "/status");
  if (status.empty()) return false;
  if (status.find("\nState:\tZ") != std::string::npos) return true;
  return sigkillIn(status, "\nSigPnd:\t") || sigkillIn(status, "\nShdPnd:\t");
}

}  // namespace

int markFolderRead(const std::string& folderKey) {
  OwnedDescriptor mark(streamSocket());
  sockaddr_un address{};
  socklen_t length = addressOf(folderKey, address);
  if (mark.get() < 0 || bind(mark.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(mark.get(), SOMAXCONN) != 0) {
    return -1;  // held already, by a run reading it now or one stuck on it
  }
  return mark.release();
}

void unmarkFolderRead(int mark) {
  // A listener shut down refuses every connection, whichever table still
  // holds it.
  (void)shutdown(mark, SHUT_RDWR);
  close(mark);
}

bool endedHelperStillHolds(const std::string& folderKey) {
  OwnedDescriptor probe(streamSocket());
  sockaddr_un address{};
  socklen_t length = addressOf(folderKey, address);
  if (probe.get() < 0) return false;
  if (connect(probe.get(), reinterpret_cast<sockaddr*>(&address), length) != 0) {
    // A queue that is full has been asked by many runs already: only a holder
    // that never takes its connections lets it fill. Whose it is, the
    // kernel's table of sockets says: another user may have taken the name.
    if (errno != EAGAIN) return false;
    std::optional<uid_t> owner = listenerOwnerOf(nameOf(folderKey));
    return owner && *owner == getuid();
  }
  ucred holder{};
  socklen_t size = sizeof holder;
  if (getsockopt(probe.get(), SOL_SOCKET, SO_PEERCRED, &holder, &size) != 0) return false;
  return holder.uid == getuid() && endingProcess(holder.pid);
}

std::string folderKeyOf(const std::string& mailPath) {
  if (!mailPath.empty() && mailPath.front() == '/') return mailPath;
  // The working folder's path comes from the kernel's own record of it.
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) return mailPath;
  return std::string(here) + "/" + mailPath;
}
