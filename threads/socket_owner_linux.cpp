// The kernel's socket table through sock_diag: every bound or listening local
// socket with its name, owner and shutdown state, read to the end.
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "descriptors/owned_descriptor.h"
#include "threads/socket_owner.h"

namespace {

// The states the table names as TCP's: a bound socket that does not listen
// is closed.
constexpr unsigned LISTENING = 1U << 10;
constexpr unsigned CLOSED = 1U << 7;

// The attributes after an answer's fixed part, each aligned to four bytes.
constexpr std::size_t aligned(std::size_t size) {
  return (size + 3) & ~std::size_t{3};
}

// The socket in one answer, if it has an abstract name that starts with
// `prefix` and the kernel says who owns it.
std::optional<BoundSocket> socketIn(const char* answer, std::size_t size, std::string_view prefix) {
  if (size < aligned(sizeof(nlmsghdr)) + sizeof(unix_diag_msg)) return std::nullopt;
  unix_diag_msg message{};
  std::memcpy(&message, answer + aligned(sizeof(nlmsghdr)), sizeof message);
  BoundSocket found;
  found.inode = message.udiag_ino;
  bool named = false;
  bool owned = false;
  std::size_t at = aligned(sizeof(nlmsghdr)) + aligned(sizeof(unix_diag_msg));
  while (at + sizeof(rtattr) <= size) {
    rtattr attribute{};
    std::memcpy(&attribute, answer + at, sizeof attribute);
    if (attribute.rta_len < sizeof attribute || attribute.rta_len > size - at) break;
    const char* data = answer + at + aligned(sizeof attribute);
    std::size_t length = attribute.rta_len - aligned(sizeof attribute);
    if (attribute.rta_type == UNIX_DIAG_NAME) {
      named = length >= prefix.size() + 1 && data[0] == '\0' &&
              std::memcmp(data + 1, prefix.data(), prefix.size()) == 0;
      if (named) found.name.assign(data + 1, length - 1);
    } else if (attribute.rta_type == UNIX_DIAG_UID && length >= sizeof(uid_t)) {
      std::memcpy(&found.owner, data, sizeof found.owner);
      owned = true;
    } else if (attribute.rta_type == UNIX_DIAG_SHUTDOWN && length >= 1) {
      found.shutDown = data[0] != 0;
    }
    at += aligned(attribute.rta_len);
  }
  if (!named || !owned) return std::nullopt;
  return found;
}

}  // namespace

std::optional<std::vector<BoundSocket>> boundSocketsNamed(std::string_view prefix) {
  OwnedDescriptor table(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (table.get() < 0) return std::nullopt;
  struct {
    nlmsghdr header;
    unix_diag_req request;
  } ask{};
  ask.header.nlmsg_len = sizeof ask;
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  ask.request.sdiag_family = AF_UNIX;
  ask.request.udiag_states = LISTENING | CLOSED;
  ask.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_UID;
  if (send(table.get(), &ask, sizeof ask, 0) != static_cast<ssize_t>(sizeof ask)) {
    return std::nullopt;
  }
  std::vector<BoundSocket> found;
  alignas(nlmsghdr) char block[32768];
  while (true) {
    ssize_t n = recv(table.get(), block, sizeof block, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    // Answers follow each other, each aligned to four bytes.
    auto end = static_cast<std::size_t>(n);
    std::size_t at = 0;
    while (at + sizeof(nlmsghdr) <= end) {
      nlmsghdr header{};
      std::memcpy(&header, block + at, sizeof header);
      if (header.nlmsg_len < sizeof header || header.nlmsg_len > end - at) return std::nullopt;
      if (header.nlmsg_type == NLMSG_DONE) return found;
      if (header.nlmsg_type == NLMSG_ERROR) return std::nullopt;
      if (header.nlmsg_type == SOCK_DIAG_BY_FAMILY) {
        if (std::optional<BoundSocket> bound = socketIn(block + at, header.nlmsg_len, prefix)) {
          found.push_back(std::move(*bound));
        }
      }
      at += aligned(header.nlmsg_len);
    }
  }
}
