/*
 * A slow file system for the benchmark: a read-only FUSE passthrough of one
 * folder that waits in every lookup, getattr, open, read and readdir, the
 * way a network home folder costs a round trip for each. Each wait is drawn
 * uniformly between half and one and a half times the given delay, so that
 * requests made in parallel finish out of order.
 *
 * The kernel caches nothing: no entry, attribute or negative timeouts, file
 * data read directly (no page cache, so no read-ahead hides a read), plain
 * readdir (no attributes prefilled with the listing), and each readdir
 * request served separately, so a long listing costs a wait per batch.
 * Requests are served by many threads, so parallel requests really overlap
 * (the kernel itself looks up a name it has not seen before one at a time in
 * a folder; once it knows the name, lookups overlap too).
 *
 *   slowfs DELAY_MICROSECONDS SOURCE MOUNTPOINT
 *
 * Runs in the foreground until the file system is unmounted
 * (fusermount3 -u MOUNTPOINT).
 */
#ifndef FUSE_USE_VERSION
#define FUSE_USE_VERSION 31
#endif

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

static int source = -1;
static double delayNs = 1e6;

/* splitmix64: one generator per serving thread, no lock between them. */
static uint64_t nextRandom(void) {
  static atomic_uint_fast64_t seeds = 0x9e3779b97f4a7c15u;
  static _Thread_local uint64_t state;
  static _Thread_local int seeded;
  if (!seeded) {
    state = atomic_fetch_add(&seeds, 0x9e3779b97f4a7c15u) ^ (uint64_t)time(NULL);
    seeded = 1;
  }
  uint64_t z = (state += 0x9e3779b97f4a7c15u);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

static void wait_a_round_trip(void) {
  double uniform = (double)(nextRandom() >> 11) / (double)(1ull << 53);
  double ns = delayNs * (0.5 + uniform);
  struct timespec left = {(time_t)(ns / 1e9), (long)(ns - (double)(time_t)(ns / 1e9) * 1e9)};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

/* Paths come as "/name"; the source folder itself is ".". */
static const char *relative(const char *path) {
  return path[1] == 0 ? "." : path + 1;
}

static void *slow_init(struct fuse_conn_info *conn, struct fuse_config *cfg) {
  conn->want &= ~FUSE_CAP_READDIRPLUS;
  /* Lets the kernel look up names in one folder in parallel where it can. */
  if (conn->capable & FUSE_CAP_PARALLEL_DIROPS) conn->want |= FUSE_CAP_PARALLEL_DIROPS;
  conn->max_readahead = 0;
  cfg->entry_timeout = 0;
  cfg->attr_timeout = 0;
  cfg->negative_timeout = 0;
  cfg->direct_io = 1;
  cfg->kernel_cache = 0;
  cfg->use_ino = 1;
  return NULL;
}

static int slow_getattr(const char *path, struct stat *st, struct fuse_file_info *fi) {
  wait_a_round_trip();
  int r = fi != NULL ? fstat((int)fi->fh, st)
                     : fstatat(source, relative(path), st, AT_SYMLINK_NOFOLLOW);
  return r == 0 ? 0 : -errno;
}

static int slow_readlink(const char *path, char *buf, size_t size) {
  ssize_t n = readlinkat(source, relative(path), buf, size - 1);
  if (n < 0) return -errno;
  buf[n] = 0;
  return 0;
}

static int slow_open(const char *path, struct fuse_file_info *fi) {
  wait_a_round_trip();
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  int fd = openat(source, relative(path), fi->flags & ~(O_CREAT | O_TRUNC | O_EXCL));
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  fi->direct_io = 1;
  fi->keep_cache = 0;
  return 0;
}

static int slow_read(const char *path, char *buf, size_t size, off_t offset,
                     struct fuse_file_info *fi) {
  (void)path;
  wait_a_round_trip();
  ssize_t n = pread((int)fi->fh, buf, size, offset);
  return n >= 0 ? (int)n : -errno;
}

static int slow_release(const char *path, struct fuse_file_info *fi) {
  (void)path;
  close((int)fi->fh);
  return 0;
}

static int slow_statfs(const char *path, struct statvfs *st) {
  (void)path;
  return fstatvfs(source, st) == 0 ? 0 : -errno;
}

/* An open listing, resumable at the offset of any entry handed out. */
struct listing {
  DIR *dir;
  struct dirent *pending;
  off_t offset;
};

static int slow_opendir(const char *path, struct fuse_file_info *fi) {
  wait_a_round_trip();
  int fd = openat(source, relative(path), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return -errno;
  struct listing *l = calloc(1, sizeof *l);
  if (l == NULL || (l->dir = fdopendir(fd)) == NULL) {
    int error = l == NULL ? ENOMEM : errno;
    free(l);
    close(fd);
    return -error;
  }
  fi->fh = (uint64_t)(uintptr_t)l;
  return 0;
}

static int slow_readdir(const char *path, void *buf, fuse_fill_dir_t fill, off_t offset,
                        struct fuse_file_info *fi, enum fuse_readdir_flags flags) {
  (void)path;
  (void)flags;
  wait_a_round_trip();
  struct listing *l = (struct listing *)(uintptr_t)fi->fh;
  if (offset != l->offset) {
    seekdir(l->dir, offset);
    l->pending = NULL;
    l->offset = offset;
  }
  for (;;) {
    if (l->pending == NULL && (l->pending = readdir(l->dir)) == NULL) break;
    struct stat st;
    memset(&st, 0, sizeof st);
    st.st_ino = l->pending->d_ino;
    st.st_mode = (mode_t)(l->pending->d_type << 12);
    off_t next = telldir(l->dir);
    if (fill(buf, l->pending->d_name, &st, next, 0) != 0) break;
    l->pending = NULL;
    l->offset = next;
  }
  return 0;
}

static int slow_releasedir(const char *path, struct fuse_file_info *fi) {
  (void)path;
  struct listing *l = (struct listing *)(uintptr_t)fi->fh;
  closedir(l->dir);
  free(l);
  return 0;
}

static const struct fuse_operations operations = {
    .init = slow_init,
    .getattr = slow_getattr,
    .readlink = slow_readlink,
    .open = slow_open,
    .read = slow_read,
    .release = slow_release,
    .statfs = slow_statfs,
    .opendir = slow_opendir,
    .readdir = slow_readdir,
    .releasedir = slow_releasedir,
};

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s DELAY_MICROSECONDS SOURCE MOUNTPOINT\n", argv[0]);
    return 2;
  }
  char *end;
  double micros = strtod(argv[1], &end);
  if (*end != 0 || micros < 0) {
    fprintf(stderr, "%s: not a delay in microseconds: %s\n", argv[0], argv[1]);
    return 2;
  }
  delayNs = micros * 1e3;
  source = open(argv[2], O_RDONLY | O_DIRECTORY);
  if (source < 0) {
    perror(argv[2]);
    return 1;
  }
  /* Enough serving threads for every reader the program might run at once. */
  char *fuseArgv[] = {argv[0], "-f", "-o", "ro,fsname=slowfs,subtype=slowfs",
#if FUSE_USE_VERSION >= 312
                      "-o", "max_threads=256,max_idle_threads=256",
#endif
                      argv[3], NULL};
  int fuseArgc = (int)(sizeof fuseArgv / sizeof fuseArgv[0]) - 1;
  return fuse_main(fuseArgc, fuseArgv, &operations, NULL);
}
