// The kernel's socket table through sock_diag: every listening local socket
// with its name and its owner's user ID, read until the one named is met.
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "threads/owned_descriptor.h"
#include "threads/socket_owner.h"

namespace {

constexpr unsigned LISTENING = 1U << 10;  // TCP_LISTEN, as the table names states

// The attributes after an answer's fixed part, each aligned to four bytes.
constexpr std::size_t aligned(std::size_t size) {
  return (size + 3) & ~std::size_t{3};
}

// The owner in one answer, if it is the socket named.
std::optional<uid_t> ownerIn(const char* answer, std::size_t size, std::string_view name) {
  std::size_t at = aligned(sizeof(nlmsghdr)) + aligned(sizeof(unix_diag_msg));
  bool named = false;
  std::optional<uid_t> owner;
  while (at + sizeof(rtattr) <= size) {
    rtattr attribute{};
    std::memcpy(&attribute, answer + at, sizeof attribute);
    if (attribute.rta_len < sizeof attribute || attribute.rta_len > size - at) break;
    const char* data = answer + at + aligned(sizeof attribute);
    std::size_t length = attribute.rta_len - aligned(sizeof attribute);
    if (attribute.rta_type == UNIX_DIAG_NAME) {
      named = length == name.size() + 1 && data[0] == '\0' &&
              std::memcmp(data + 1, name.data(), name.size()) == 0;
    } else if (attribute.rta_type == UNIX_DIAG_UID && length >= sizeof(uid_t)) {
      uid_t uid = 0;
      std::memcpy(&uid, data, sizeof uid);
      owner = uid;
    }
    at += aligned(attribute.rta_len);
  }
  return named ? owner : std::nullopt;
}

}  // namespace

std::optional<uid_t> listenerOwnerOf(std::string_view name) {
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
  ask.request.udiag_states = LISTENING;
  ask.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_UID;
  if (send(table.get(), &ask, sizeof ask, 0) != static_cast<ssize_t>(sizeof ask)) {
    return std::nullopt;
  }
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
      if (header.nlmsg_type == NLMSG_DONE || header.nlmsg_type == NLMSG_ERROR) {
        return std::nullopt;
      }
      if (header.nlmsg_type == SOCK_DIAG_BY_FAMILY) {
        if (std::optional<uid_t> owner = ownerIn(block + at, header.nlmsg_len, name)) return owner;
      }
      at += aligned(header.nlmsg_len);
    }
  }
}
