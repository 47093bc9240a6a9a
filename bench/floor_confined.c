/*
 * The confined floor: what a program that gives up as much as tarnic does
 * would pay at least, with nothing of tarnic's own. Right before the first
 * message it refuses new privileges, takes a Landlock ruleset that handles
 * every file-system right the kernel knows and grants reading beneath every
 * top-level entry but /dev, and loads with one call a seccomp allow-list of
 * its own calls, built by libseccomp when the benchmark was built
 * (floor_filter_generate.c).
 */
#define _GNU_SOURCE /* O_PATH */
#include <dirent.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdint.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "floor_filter.h"

void floorConfine(int folder);

#define LANDLOCK_CREATE_RULESET 444
#define LANDLOCK_ADD_RULE 445
#define LANDLOCK_RESTRICT_SELF 446
#define READ_FILE (1ULL << 2)
#define READ_DIR (1ULL << 3)

/* The file-system rights of each Landlock version, by their highest bit:
 * 13 in version 1, then the refer, truncate, (none), device-request and,
 * from version 9, local-socket rights. */
static uint64_t rightsOfVersion(long version) {
  static const int highest[] = {0, 12, 13, 14, 14, 15, 15, 15, 15, 16};
  long known = (long)(sizeof highest / sizeof highest[0]) - 1;
  int bit = highest[version > known ? known : version];
  return (2ULL << bit) - 1;
}

struct __attribute__((packed)) beneath {
  uint64_t allowed;
  int32_t parent;
};

static void grantReading(int ruleset, int root, const char* name, const struct stat* devices) {
  int fd = openat(root, name, O_PATH | O_CLOEXEC);
  struct stat st;
  if (fd < 0) return;
  if (fstat(fd, &st) == 0 && !(st.st_dev == devices->st_dev && st.st_ino == devices->st_ino) &&
      (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) {
    struct beneath rule = {S_ISDIR(st.st_mode) ? READ_FILE | READ_DIR : READ_FILE, fd};
    syscall(LANDLOCK_ADD_RULE, ruleset, 1, &rule, 0);
  }
  close(fd);
}

static void restrictFileSystem(void) {
  long version = syscall(LANDLOCK_CREATE_RULESET, NULL, 0, 1U);
  if (version < 1) return;
  uint64_t handled = rightsOfVersion(version);
  int ruleset = (int)syscall(LANDLOCK_CREATE_RULESET, &handled, sizeof handled, 0);
  if (ruleset < 0) return;
  DIR* root = opendir("/");
  struct stat devices;
  if (stat("/dev", &devices) != 0) memset(&devices, 0, sizeof devices);
  const struct dirent* e;
  while (root != NULL && (e = readdir(root)) != NULL) {
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0 &&
        strcmp(e->d_name, "dev") != 0)
      grantReading(ruleset, dirfd(root), e->d_name, &devices);
  }
  if (root != NULL) closedir(root);
  syscall(LANDLOCK_RESTRICT_SELF, ruleset, 0);
  close(ruleset);
}

void floorConfine(int folder) {
  (void)folder;
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return;
  restrictFileSystem();
  struct sock_fprog program = {(unsigned short)(sizeof FLOOR_FILTER / sizeof FLOOR_FILTER[0]),
                               (struct sock_filter*)FLOOR_FILTER};
  syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program);
}
