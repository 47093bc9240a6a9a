/*
 * The first page's reference for the benchmark: what showing the first page
 * of a slow folder cannot do without. It lists the folder with readdir up to
 * its first five new-mail files (the messages of a first page) and reads
 * them side by side, one thread each (open, one 4 KiB read, close). It
 * writes nothing.
 *
 *   first_reads MAILPATH
 */
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#define FIRST_PAGE 5

static int dir = -1;
static char names[FIRST_PAGE][256];

static void *readOne(void *name) {
  char block[4096];
  int fd = openat(dir, (const char *)name, O_RDONLY | O_NONBLOCK);
  if (fd >= 0) {
    if (read(fd, block, sizeof block) < 0) block[0] = 0;
    close(fd);
  }
  return NULL;
}

static int isMail(const struct dirent *e) {
  size_t n = strlen(e->d_name);
  if (e->d_name[0] == '.' || n < 4 || strcasecmp(e->d_name + n - 4, ".cnm") != 0) return 0;
  if (e->d_type == DT_REG) return 1;
  if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) return 0;
  struct stat st;
  return fstatat(dir, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

int main(int argc, char **argv) {
  if (argc != 2) return 255;
  DIR *d = opendir(argv[1]);
  if (d == NULL) return 1;
  dir = dirfd(d);
  int found = 0;
  struct dirent *e;
  while (found < FIRST_PAGE && (e = readdir(d)) != NULL) {
    if (!isMail(e)) continue;
    strncpy(names[found], e->d_name, sizeof names[found] - 1);
    found++;
  }
  pthread_t readers[FIRST_PAGE];
  int started = 0;
  for (; started < found; started++) {
    if (pthread_create(&readers[started], NULL, readOne, names[started]) != 0) break;
  }
  for (int i = 0; i < started; i++) pthread_join(readers[i], NULL);
  closedir(d);
  return 0;
}
