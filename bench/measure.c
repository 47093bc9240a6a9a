/*
 * Runs one command in a new session with no terminal, standard input from
 * /dev/null and standard output to /dev/null, and prints its wall time in
 * seconds, its peak resident memory in KiB and its CPU time (user and system,
 * all threads) in seconds. Being small, it lends the
 * command next to nothing of its own memory through fork.
 *
 * The kernel reports the peak (ru_maxrss) in KiB on Linux and the BSDs but
 * in bytes on macOS; RSS_UNIT_BYTES says which, so the output is KiB on all.
 *
 *   measure COMMAND [ARGUMENT...]
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#ifdef __APPLE__
#define RSS_UNIT_BYTES 1L
#else
#define RSS_UNIT_BYTES 1024L
#endif

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  wait4(pid, &status, 0, &usage);
  clock_gettime(CLOCK_MONOTONIC, &end);
  double wall = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  double cpu = (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  printf("%.9f %ld %.6f\n", wall, usage.ru_maxrss * RSS_UNIT_BYTES / 1024, cpu);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
