/*
 * The floor for the benchmark: the least a program can do to write the same
 * report. It lists the folder with readdir, keeps the same names, reads each
 * file with open, 4 KiB reads only as far as the stop line, and close, and
 * writes each report line with one write. No pauses (like -c) and no key
 * waits (like a run without a terminal).
 *
 *   floor MAILPATH LOGIN SERVER
 */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#define LONGEST 253
#define COLUMN 15

static char date[LONGEST], subject[LONGEST], from[LONGEST];

static void put(const char *s, size_t n) {
  while (n > 0) {
    ssize_t w = write(1, s, n);
    if (w <= 0) return;
    s += w;
    n -= (size_t)w;
  }
}

static int label(const char *line, size_t n, const char *want) {
  size_t k = strlen(want);
  if (n < k) return 0;
  for (size_t i = 0; i < k; i++) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    if (c != want[i]) return 0;
  }
  return 1;
}

static void value(char *into, const char *line, size_t n) {
  size_t v = n > COLUMN ? n - COLUMN : 0;
  memcpy(into, line + COLUMN, v);
  into[v] = 0;
}

/* Returns 0 at the stop line. */
static int examine(const char *line, size_t n) {
  if (n >= 2 && line[0] == 'X' && line[1] == '-') return 0;
  if (label(line, n, "from:")) value(from, line, n);
  else if (label(line, n, "date sent:") || label(line, n, "date:")) value(date, line, n);
  else if (label(line, n, "subject:")) value(subject, line, n);
  return 1;
}

static void readHeaders(int dir, const char *name) {
  date[0] = subject[0] = from[0] = 0;
  int fd = openat(dir, name, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return;
  char block[4096], line[LONGEST];
  size_t length = 0, usable = 0;
  int nul = 0, skipping = 0, going = 1;
  ssize_t got;
  while (going && (got = read(fd, block, sizeof block)) > 0) {
    for (ssize_t i = 0; i < got && going; i++) {
      unsigned char b = (unsigned char)block[i];
      if (b == 13 || b == 26) continue;
      if (b == 10) {
        if (skipping) skipping = 0;
        else { going = examine(line, usable); length = usable = 0; nul = 0; }
        continue;
      }
      if (skipping) continue;
      if (b == 0) nul = 1;
      if (!nul) line[usable++] = (char)b;
      if (++length == LONGEST) {
        going = examine(line, usable);
        length = usable = 0;
        nul = 0;
        skipping = 1;
      }
    }
  }
  if (going && length > 0) examine(line, usable);
  close(fd);
}

static void shown(char *s) {
  for (; *s; s++) {
    unsigned char b = (unsigned char)*s;
    if ((b < 32 && b != 9) || b == 127) *s = '?';
  }
}

static int isMail(const struct dirent *e, int dir) {
  size_t n = strlen(e->d_name);
  if (e->d_name[0] == '.' || n < 4 || strcasecmp(e->d_name + n - 4, ".cnm") != 0) return 0;
  if (e->d_type == DT_REG) return 1;
  if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) return 0;
  struct stat st;
  return fstatat(dir, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

int main(int argc, char **argv) {
  static const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char out[1024];
  if (argc != 4) return 255;
  time_t now = time(NULL);
  struct tm *t = localtime(&now);
  DIR *d = opendir(argv[1]);
  put(out, (size_t)snprintf(out, sizeof out, "Retreiving NewMail information for %s on %s\n",
                            argv[2], argv[3]));
  put(out, (size_t)snprintf(out, sizeof out, "Login time - %s %s %2d %02d:%02d:%02d %d\n\n",
                            days[t->tm_wday], months[t->tm_mon], t->tm_mday, t->tm_hour,
                            t->tm_min, t->tm_sec, t->tm_year + 1900));
  put("\n", 1);
  unsigned long count = 0;
  struct dirent *e;
  while (d != NULL && (e = readdir(d)) != NULL) {
    if (!isMail(e, dirfd(d))) continue;
    readHeaders(dirfd(d), e->d_name);
    shown(date);
    shown(subject);
    shown(from);
    count++;
    put(out, (size_t)snprintf(out, sizeof out, "%lu)\tDate:\t\t%s\n", count, date));
    put(out, (size_t)snprintf(out, sizeof out, "\tSubject:\t%s\n", subject));
    put(out, (size_t)snprintf(out, sizeof out, "\tFrom:\t\t%s\n", from));
    put("\n", 1);
  }
  if (d != NULL) closedir(d);
  put(out, (size_t)snprintf(out, sizeof out, "  %lu New message(s).  Press any key to continue...",
                            count));
  put("\n", 1);
  put("\n", 1);
  return 0;
}
