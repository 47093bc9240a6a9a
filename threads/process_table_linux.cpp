/*
 * Walks /proc by descriptor: each folder or file is opened relative to the folder it was found in.
 * One path goes from processes to their threads to each thread's descriptor table, comparing link
 * targets with a socket's name. The other reads the status text of a process's threads and tests
 * one bit of the pending-signal masks. An entry that cannot be opened or read, as when its process
 * has just ended, counts as no match.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "descriptors/owned_descriptor.h"
#include "threads/process_table.h"

namespace {

constexpr int SIGKILL_BIT = 9;

struct DirectoryCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

// The folder `name` beneath `at`, for listing.
Directory openListing(int at, const char* name) {
  // On success the stream owns the descriptor and closedir closes it; if fdopendir fails, it is
  // still ours to close.
  int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* directory = fdopendir(fd);
  if (directory == nullptr) close(fd);
  return Directory(directory);
}

// Keeps process, thread and descriptor numbers, and passes over ".", ".." and names such as
// "self".
bool numeric(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9') return false;
  }
  return true;
}

std::string readSmallFile(int at, const std::string& path) {
  OwnedDescriptor fd(openat(at, path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return {};
  char text[4096];
  ssize_t n = read(fd.get(), text, sizeof text - 1);
  return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

// `field` must include the newline before it and the tab after it, so that it matches at a line's
// start and the 16 hex digits follow at once.
bool pendingIn(std::string_view status, std::string_view field) {
  std::size_t at = status.find(field);
  if (at == std::string_view::npos) return false;
  std::string mask(status.substr(at + field.size(), 16));
  unsigned long long bits = std::strtoull(mask.c_str(), nullptr, 16);
  // Signal n is bit n - 1: for 9, the mask 0000000000000100 shifted right by 8 leaves 1.
  return ((bits >> (SIGKILL_BIT - 1)) & 1U) != 0;
}

// Whether one of the descriptors in the thread's table is the socket.
bool tableHolds(int task, const std::string& socketLink) {
  Directory table = openListing(task, "fd");
  if (table == nullptr) return false;
  while (dirent* entry = readdir(table.get())) {
    if (!numeric(entry->d_name)) continue;
    char target[64];
    // readlinkat adds no NUL, so the length it returns bounds the comparison. A longer target is
    // cut at 64 bytes and cannot equal the much shorter socket link.
    ssize_t n = readlinkat(dirfd(table.get()), entry->d_name, target, sizeof target);
    if (n > 0 && std::string_view(target, static_cast<std::size_t>(n)) == socketLink) return true;
  }
  return false;
}

// Whether one of the process's threads holds the socket: a thread whose
// table is its own (a reader's) holds its own copy, and a first thread that
// has ended holds none.
bool processHolds(int process, const std::string& socketLink) {
  Directory tasks = openListing(process, "task");
  if (tasks == nullptr) return false;
  while (dirent* entry = readdir(tasks.get())) {
    if (!numeric(entry->d_name)) continue;
    OwnedDescriptor task(
        openat(dirfd(tasks.get()), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (task.get() >= 0 && tableHolds(task.get(), socketLink)) return true;
  }
  return false;
}

}  // namespace

std::vector<pid_t> processesHolding(ino_t inode) {
  std::vector<pid_t> holders;
  Directory processes = openListing(AT_FDCWD, "/proc");
  if (processes == nullptr) return holders;
  std::string socketLink = "socket:[" + std::to_string(inode) + "]";
  uid_t me = getuid();
  while (dirent* entry = readdir(processes.get())) {
    if (!numeric(entry->d_name)) continue;
    // Held open through the search, so that a process number used again meanwhile cannot mix two
    // processes.
    OwnedDescriptor process(
        openat(dirfd(processes.get()), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (process.get() < 0 || fstat(process.get(), &status) != 0 || status.st_uid != me) continue;
    if (processHolds(process.get(), socketLink)) {
      holders.push_back(static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10)));
    }
  }
  return holders;
}

bool killPendingIn(std::string_view status) {
  // SigPnd is the thread's own pending set, ShdPnd the one shared by the whole process.
  return pendingIn(status, "\nSigPnd:\t") || pendingIn(status, "\nShdPnd:\t");
}

bool killPending(pid_t pid) {
  std::string taskFolder = "/proc/" + std::to_string(pid) + "/task";
  Directory tasks = openListing(AT_FDCWD, taskFolder.c_str());
  if (tasks == nullptr) return false;
  while (dirent* entry = readdir(tasks.get())) {
    if (!numeric(entry->d_name)) continue;
    std::string status = readSmallFile(dirfd(tasks.get()), std::string(entry->d_name) + "/status");
    if (killPendingIn(status)) return true;
  }
  return false;
}
