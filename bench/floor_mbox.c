/* The mbox floor: reads the file front to back in 1 MiB blocks and counts
 * the lines that begin "From " (the first line, and every line after a line
 * feed) with memchr, then writes the number. Nothing else: no header is
 * looked at, no Status, no Content-Length. What a program that finds an
 * mbox's messages cannot do with less. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define BLOCK (1 << 20)
#define FROM "From "
#define FROM_LENGTH 5

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: floor_mbox MBOX\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  /* The block, and room before it for the end of the previous one: a line
   * feed and the start of a "From " split between two blocks. */
  static char buffer[FROM_LENGTH + BLOCK];
  char* block = buffer + FROM_LENGTH;
  size_t carried = 1; /* the file's start counts as after a line feed */
  buffer[FROM_LENGTH - 1] = '\n';
  unsigned long count = 0;
  while (1) {
    ssize_t got = read(fd, block, BLOCK);
    if (got <= 0) break;
    char* from = block - carried;
    char* end = block + got;
    char* at = from;
    while ((at = memchr(at, '\n', (size_t)(end - at))) != NULL) {
      if (end - at <= FROM_LENGTH) break;
      if (memcmp(at + 1, FROM, FROM_LENGTH) == 0) ++count;
      ++at;
    }
    /* What may still begin a boundary: the last line feed and what follows, if short. */
    carried = 0;
    if (at != NULL) {
      carried = (size_t)(end - at);
      memmove(block - carried, at, carried);
    }
  }
  close(fd);
  char text[32];
  int n = snprintf(text, sizeof text, "%lu\n", count);
  return write(STDOUT_FILENO, text, (size_t)n) == n ? 0 : 1;
}
