/*
 * The floor for the benchmark: the least a program can do to write the same
 * report. It lists the folder with readdir, keeps the same names, reads each
 * file with open, 4 KiB reads only as far as the stop line, and close, finds
 * line ends and the bytes a line drops with memchr, and writes each report
 * line with one write. No pauses (like -c) and no key
 * waits (like a run without a terminal).
 *
 * Built twice: the plain floor, and the confined floor, which confines itself
 * on its own (no_new_privs, Landlock, a seccomp allow-list of its own calls)
 * right before it opens the first message (floorConfine, in floor_plain.c or
 * floor_confined.c).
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

void floorConfine(int folder);

#define LONGEST 253
#define COLUMN 15

static char date[LONGEST], subject[LONGEST], from[LONGEST];

static void put(const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = write(1, s, n);
    if (w <= 0) return;
    s += w;
    n -= (size_t)w;
  }
}

static int label(const char* line, size_t n, const char* want) {
  size_t k = strlen(want);
  if (n < k) return 0;
  for (size_t i = 0; i < k; i++) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    if (c != want[i]) return 0;
  }
  return 1;
}

static void value(char* into, const char* line, size_t n) {
  size_t v = n > COLUMN ? n - COLUMN : 0;
  memcpy(into, line + COLUMN, v);
  into[v] = 0;
}

/* Returns 0 at the stop line. */
static int examine(const char* line, size_t n) {
  if (n >= 2 && line[0] == 'X' && line[1] == '-') return 0;
  if (label(line, n, "from:"))
    value(from, line, n);
  else if (label(line, n, "date sent:") || label(line, n, "date:"))
    value(date, line, n);
  else if (label(line, n, "subject:"))
    value(subject, line, n);
  return 1;
}

/* The line being read: bytes kept so far, bytes counted toward LONGEST (a NUL
 * and what follows it count but are not kept), and whether the rest of an
 * over-long line is being passed over. */
static char line[LONGEST];
static size_t length, usable;
static int nul, skipping;

static void keep(const char* p, size_t n) {
  if (!nul) {
    const char* zero = memchr(p, 0, n);
    size_t kept = zero != NULL ? (size_t)(zero - p) : n;
    memcpy(line + usable, p, kept);
    usable += kept;
    nul = zero != NULL;
  }
  length += n;
}

static int lineDone(void) {
  int going = examine(line, usable);
  length = usable = 0;
  nul = 0;
  return going;
}

/* A run of bytes with no line end in it; CR and Ctrl-Z are dropped. Returns 0
 * at the stop line. */
static int piece(const char* p, size_t n) {
  while (n > 0 && !skipping) {
    const char *cr = memchr(p, 13, n), *eof = memchr(p, 26, n);
    const char* drop = cr == NULL ? eof : eof == NULL || cr < eof ? cr : eof;
    size_t run = drop != NULL ? (size_t)(drop - p) : n;
    if (run > LONGEST - length) run = LONGEST - length;
    keep(p, run);
    p += run;
    n -= run;
    if (length == LONGEST) {
      skipping = 1;
      if (!lineDone()) return 0;
    } else if (n > 0) {
      p++;
      n--;
    }
  }
  return 1;
}

static void readHeaders(int dir, const char* name) {
  date[0] = subject[0] = from[0] = 0;
  int fd = openat(dir, name, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return;
  char block[4096];
  length = usable = 0;
  nul = skipping = 0;
  int going = 1;
  ssize_t got;
  while (going && (got = read(fd, block, sizeof block)) > 0) {
    const char *p = block, *end = block + got;
    while (going && p < end) {
      const char* newline = memchr(p, 10, (size_t)(end - p));
      const char* stop = newline != NULL ? newline : end;
      going = piece(p, (size_t)(stop - p));
      p = stop;
      if (going && newline != NULL) {
        p++;
        if (skipping)
          skipping = 0;
        else
          going = lineDone();
      }
    }
  }
  if (going && length > 0) examine(line, usable);
  close(fd);
}

static void shown(char* s) {
  for (; *s; s++) {
    unsigned char b = (unsigned char)*s;
    if ((b < 32 && b != 9) || b == 127) *s = '?';
  }
}

static int isMail(const struct dirent* e, int dir) {
  size_t n = strlen(e->d_name);
  if (e->d_name[0] == '.' || n < 4 || strcasecmp(e->d_name + n - 4, ".cnm") != 0) return 0;
  if (e->d_type == DT_REG) return 1;
  if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) return 0;
  struct stat st;
  return fstatat(dir, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

int main(int argc, char** argv) {
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char out[1024];
  if (argc != 4) return 255;
  time_t now = time(NULL);
  struct tm* t = localtime(&now);
  DIR* d = opendir(argv[1]);
  put(out, (size_t)snprintf(out, sizeof out, "Retreiving NewMail information for %s on %s\n",
                            argv[2], argv[3]));
  put(out, (size_t)snprintf(out, sizeof out, "Login time - %s %s %2d %02d:%02d:%02d %d\n\n",
                            days[t->tm_wday], months[t->tm_mon], t->tm_mday, t->tm_hour, t->tm_min,
                            t->tm_sec, t->tm_year + 1900));
  put("\n", 1);
  unsigned long count = 0;
  struct dirent* e;
  while (d != NULL && (e = readdir(d)) != NULL) {
    if (!isMail(e, dirfd(d))) continue;
    if (count == 0) floorConfine(dirfd(d));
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
