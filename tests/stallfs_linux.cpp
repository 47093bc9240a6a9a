// A FUSE file system for the tests that stops answering at a chosen request:
// a read-only view of SOURCE, listed in name order, that serves requests one
// at a time until it has served (or, with "hold", taken) the one named, then
// stops.
//
//   stallfs SOURCE MOUNTPOINT after|hold OPERATION PATH
//
// "after": once the named request is answered, no further request is read
// from the kernel; the next one stays queued there, as with a server that has
// gone silent, and a fatal signal still ends the wait of the process that
// made it. "hold": the named request is taken and never answered; nothing
// ends the wait of the process that made it until the file system goes.
// OPERATION is getattr (also every lookup of a name), opendir, readdir, open
// or read, or read@OFFSET: the first read of PATH that reaches the byte at
// OFFSET; PATH is as seen from the mount point ("/new/0002.CNM").
//
// Runs in the foreground until SIGTERM or SIGINT; it unmounts on the way out.
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <fuse_lowlevel.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

int gSource = -1;
std::string gOperation;
std::string gPath;
bool gHold = false;
bool gStopped = false;
off_t gReadFrom = -1;  // read@OFFSET: only a read that reaches this byte counts

// Paths come as "/name"; the source folder itself is ".".
const char* relative(const char* path) {
  return path[1] == 0 ? "." : path + 1;
}

// Notes the request; true when it is the one to hold, which never returns.
void arrive(const char* operation, const char* path) {
  if (gStopped || gOperation != operation || gPath != path) return;
  gStopped = true;
  if (gHold) {
    while (true) pause();
  }
}

void* stallInit(fuse_conn_info* conn, fuse_config* config) {
  conn->want &= ~static_cast<unsigned>(FUSE_CAP_READDIRPLUS);
  conn->max_readahead = 0;
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  config->direct_io = 1;
  config->kernel_cache = 0;
  return nullptr;
}

int stallGetattr(const char* path, struct stat* status, fuse_file_info*) {
  arrive("getattr", path);
  return fstatat(gSource, relative(path), status, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

int stallOpendir(const char* path, fuse_file_info*) {
  arrive("opendir", path);
  return 0;
}

int stallReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                 fuse_readdir_flags) {
  arrive("readdir", path);
  int fd = openat(gSource, relative(path), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return -errno;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return -ENOMEM;
  }
  // With each entry's type, as a local file system gives it.
  std::vector<std::pair<std::string, unsigned char>> entries;
  while (const dirent* entry = readdir(dir)) entries.emplace_back(entry->d_name, entry->d_type);
  closedir(dir);
  std::sort(entries.begin(), entries.end());
  for (const auto& [name, type] : entries) {
    struct stat status {};
    status.st_mode = static_cast<mode_t>(DTTOIF(type));
    if (fill(buffer, name.c_str(), &status, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) break;
  }
  return 0;
}

int stallOpen(const char* path, fuse_file_info* file) {
  arrive("open", path);
  if ((file->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  int fd = openat(gSource, relative(path), O_RDONLY);
  if (fd < 0) return -errno;
  file->fh = static_cast<std::uint64_t>(fd);
  file->direct_io = 1;
  // A close then asks nothing of the server, which may have stopped: a flush
  // is a request that nothing but an answer ends.
  file->noflush = 1;
  return 0;
}

int stallRead(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
  if (gReadFrom < 0 || offset + static_cast<off_t>(size) > gReadFrom) arrive("read", path);
  ssize_t n = pread(static_cast<int>(file->fh), buffer, size, offset);
  return n >= 0 ? static_cast<int>(n) : -errno;
}

int stallRelease(const char*, fuse_file_info* file) {
  close(static_cast<int>(file->fh));
  return 0;
}

fuse_operations operations() {
  fuse_operations ops{};
  ops.init = stallInit;
  ops.getattr = stallGetattr;
  ops.opendir = stallOpendir;
  ops.readdir = stallReaddir;
  ops.open = stallOpen;
  ops.read = stallRead;
  ops.release = stallRelease;
  return ops;
}

// Serves one request at a time, and none once stopped.
void serve(fuse_session* session) {
  fuse_buf buffer{};
  while (!fuse_session_exited(session)) {
    int received = fuse_session_receive_buf(session, &buffer);
    if (received == -EINTR) continue;
    if (received <= 0) break;
    fuse_session_process_buf(session, &buffer);
    while (gStopped && !fuse_session_exited(session)) pause();
  }
  std::free(buffer.mem);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 || (std::strcmp(argv[3], "after") != 0 && std::strcmp(argv[3], "hold") != 0)) {
    std::fprintf(stderr, "usage: %s SOURCE MOUNTPOINT after|hold OPERATION PATH\n", argv[0]);
    return 2;
  }
  gHold = std::strcmp(argv[3], "hold") == 0;
  gOperation = argv[4];
  if (gOperation.starts_with("read@")) {
    gReadFrom = static_cast<off_t>(std::stoll(gOperation.substr(5)));
    gOperation = "read";
  }
  gPath = argv[5];
  gSource = open(argv[1], O_RDONLY | O_DIRECTORY);
  if (gSource < 0) {
    std::perror(argv[1]);
    return 1;
  }
  char options[] = "-oro,fsname=stallfs,subtype=stallfs";
  char* fuseArgv[] = {argv[0], options, nullptr};
  fuse_args arguments = FUSE_ARGS_INIT(2, fuseArgv);
  fuse_operations ops = operations();
  fuse* fs = fuse_new(&arguments, &ops, sizeof ops, nullptr);
  if (fs == nullptr) return 1;
  if (fuse_mount(fs, argv[2]) != 0) {
    fuse_destroy(fs);
    return 1;
  }
  fuse_session* session = fuse_get_session(fs);
  fuse_set_signal_handlers(session);
  serve(session);
  fuse_remove_signal_handlers(session);
  fuse_unmount(fs);
  fuse_destroy(fs);
  return 0;
}
