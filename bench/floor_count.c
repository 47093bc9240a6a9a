/*
 * The count's floor: the least a program can do to write the number of new
 * messages. It lists the folder with readdir, keeps the names the report
 * keeps (the same test as bench/floor.c: not hidden, ending in .cnm in any
 * case, a regular file or a link to one) and writes the number with one
 * write. No message is opened.
 *
 *   floor_count MAILPATH
 */
#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

static int isMail(const struct dirent* e, int dir) {
  size_t n = strlen(e->d_name);
  if (e->d_name[0] == '.' || n < 4 || strcasecmp(e->d_name + n - 4, ".cnm") != 0) return 0;
  if (e->d_type == DT_REG) return 1;
  if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) return 0;
  struct stat st;
  return fstatat(dir, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

int main(int argc, char** argv) {
  if (argc != 2) return 255;
  unsigned long count = 0;
  DIR* d = opendir(argv[1]);
  struct dirent* e;
  while (d != NULL && (e = readdir(d)) != NULL) count += (unsigned long)isMail(e, dirfd(d));
  if (d != NULL) closedir(d);
  char out[32];
  int n = snprintf(out, sizeof out, "%lu\n", count);
  return write(1, out, (size_t)n) == n ? 0 : 1;
}
