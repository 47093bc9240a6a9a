// Builds the program's seccomp filter when the program is built, and writes
// it as a C++ header of BPF instructions: at every run the program then loads
// it with one system call, instead of paying for libseccomp's set-up, rule
// building and compiling at every login.
//
//   seccomp_filter_generate OUTPUT.h
//
// Fails, saying why, when the filter cannot be made: a build never goes on
// with a filter that lacks a rule.
#include <cstdio>

#include "sandbox/seccomp_filter_build.h"
#include "sandbox/seccomp_rules.h"

namespace {

// One filter as `NAME` and `NAME_OWN_PROCESS_AT`.
bool writeFilter(std::FILE* out, const char* name, const BuiltFilter& built) {
  bool written = std::fprintf(out, "constexpr sock_filter %s[] = {\n", name) > 0;
  for (const sock_filter& i : built.instructions) {
    written = written &&
              std::fprintf(out, "    {0x%04x, %u, %u, 0x%08x},\n", i.code, i.jt, i.jf, i.k) > 0;
  }
  written =
      written && std::fprintf(out,
                              "};\n\n// Where the filter compares with the process's own ID.\n"
                              "constexpr std::size_t %s_OWN_PROCESS_AT[] = {",
                              name) > 0;
  for (std::size_t at : built.ownProcessAt) {
    written = written && std::fprintf(out, "%zu, ", at) > 0;
  }
  return written && std::fputs("};\n\n", out) >= 0;
}

bool writeHeader(std::FILE* out, const BuiltFilter& check, const BuiltFilter& helper,
                 const BuiltFilter& report) {
  bool written = std::fputs(
                     "// Made by sandbox/seccomp_filter_generate.cpp when the program was built.\n"
                     "#pragma once\n\n#include <linux/filter.h>\n\n#include <cstddef>\n\n",
                     out) >= 0;
  return written && writeFilter(out, "SECCOMP_FILTER", check) &&
         writeFilter(out, "SECCOMP_HELPER_FILTER", helper) &&
         writeFilter(out, "SECCOMP_REPORT_FILTER", report);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    (void)std::fputs("usage: seccomp_filter_generate OUTPUT.h\n", stderr);
    return 2;
  }
  BuiltFilter built = buildSeccompFilter(confinedSystemCalls());
  BuiltFilter helper = buildSeccompFilter(helperSystemCalls());
  BuiltFilter report = buildSeccompFilter(reportSystemCalls());
  for (const BuiltFilter* filter : {&built, &helper, &report}) {
    if (!filter->error.empty()) {
      (void)std::fprintf(stderr, "seccomp_filter_generate: no filter: %s\n", filter->error.c_str());
      return 1;
    }
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  bool written = writeHeader(out, built, helper, report);
  if (std::fclose(out) != 0 || !written) {
    (void)std::fprintf(stderr, "seccomp_filter_generate: cannot write %s\n", argv[1]);
    (void)std::remove(argv[1]);
    return 1;
  }
  return 0;
}
