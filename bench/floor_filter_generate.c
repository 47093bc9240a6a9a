/*
 * Builds the confined floor's seccomp filter with libseccomp when the
 * benchmark is built, and writes it as a C header of BPF instructions that
 * the floor loads with one call. The floor's own calls once it has opened
 * its folder: reading, writing, listing, opening for reading only, the
 * status of an entry, memory, and its end. Everything else answers EPERM; a
 * call through another architecture's entry ends the process.
 *
 *   floor_filter_generate OUTPUT.h
 */
#include <errno.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <seccomp.h>
#include <stdio.h>
#include <unistd.h>

static const char* const ALLOWED[] = {
    "read", "write", "close",  "getdents64", "fstat", "newfstatat", "lseek",
    "brk",  "mmap",  "munmap", "mremap",     "exit",  "exit_group",
};

static int build(scmp_filter_ctx filter) {
  if (seccomp_attr_set(filter, SCMP_FLTATR_CTL_OPTIMIZE, 2) != 0 ||
      seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) != 0)
    return -1;
  for (size_t i = 0; i < sizeof ALLOWED / sizeof ALLOWED[0]; i++) {
    int number = seccomp_syscall_resolve_name(ALLOWED[i]);
    if (number == __NR_SCMP_ERROR) return -1;
    if (seccomp_rule_add(filter, SCMP_ACT_ALLOW, number, 0) != 0) return -1;
  }
  /* Opening to read only: none of the flags that write, make or truncate. */
  const scmp_datum_t change = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC;
  return seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                          SCMP_A2(SCMP_CMP_MASKED_EQ, change, 0));
}

static int writeHeader(FILE* out, FILE* bytes) {
  struct sock_filter i;
  int ok = fputs(
               "/* Made by bench/floor_filter_generate.c when the benchmark was built. */\n"
               "static const struct sock_filter FLOOR_FILTER[] = {\n",
               out) >= 0;
  rewind(bytes);
  while (ok && fread(&i, sizeof i, 1, bytes) == 1)
    ok = fprintf(out, "    {0x%04x, %u, %u, 0x%08x},\n", i.code, i.jt, i.jf, i.k) > 0;
  return ok && fputs("};\n", out) >= 0;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: floor_filter_generate OUTPUT.h\n", stderr);
    return 2;
  }
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
  FILE* bytes = tmpfile();
  if (filter == NULL || bytes == NULL || build(filter) != 0 ||
      seccomp_export_bpf(filter, fileno(bytes)) != 0) {
    fputs("floor_filter_generate: libseccomp could not build the filter\n", stderr);
    return 1;
  }
  seccomp_release(filter);
  FILE* out = fopen(argv[1], "w");
  if (out == NULL) {
    perror(argv[1]);
    return 1;
  }
  int ok = writeHeader(out, bytes);
  if (fclose(out) != 0 || !ok) {
    fprintf(stderr, "floor_filter_generate: cannot write %s\n", argv[1]);
    remove(argv[1]);
    return 1;
  }
  return 0;
}
