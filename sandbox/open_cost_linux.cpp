// What confinement costs each open of a file: the Landlock rights handled
// (each handled right the open asks for, or may ask for later as truncating
// does, makes the kernel walk the file's path towards the root) and the
// seccomp filter (run at every system call). Each setting runs in a child of
// its own, in rounds that alternate the settings, and is given as the median
// of its per-round ratios to the unconfined open, with their range.
//
//   tarnic_open_cost [ROUNDS [OPENS]]      (pin it: taskset -c 2 ...)
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sandbox/landlock_rights.h"
#include "sandbox/linux_layers.h"
#include "sandbox/sandbox.h"

namespace {

using namespace landlock;

constexpr std::uint64_t WRITES = EXECUTE | WRITE_FILE | REMOVE_DIR | REMOVE_FILE | MAKE_CHAR |
                                 MAKE_DIR | MAKE_REG | MAKE_SOCK | MAKE_FIFO | MAKE_BLOCK |
                                 MAKE_SYM | REFER;

struct Setting {
  const char* name;
  std::uint64_t handled;  // Landlock's file-system rights; 0: no Landlock
  bool program;           // the program's own confinement (Landlock and the filter)
  bool filterOnly;        // the seccomp filter alone
  bool fromFolder;        // opened by name from the open folder, which gets its own rule
};

const Setting SETTINGS[] = {
    {"unconfined", 0, false, false, false},
    {"writing handled", WRITES, false, false, false},
    {"writing and truncating", WRITES | TRUNCATE, false, false, false},
    {"reading handled, granted outside /dev", WRITES | READ_FILE | READ_DIR, false, false, false},
    {"reading and truncating", WRITES | READ_FILE | READ_DIR | TRUNCATE, false, false, false},
    {"all, truncating too (a build without filter)", ~0ULL, false, false, false},
    {"seccomp filter only", 0, false, true, false},
    {"the program's confinement", 0, true, false, false},
    {"from the folder: unconfined", 0, false, false, true},
    {"from the folder: seccomp filter only", 0, false, true, true},
    {"from the folder: reading handled", WRITES | READ_FILE | READ_DIR, false, false, true},
    {"from the folder: the program's confinement", 0, true, false, true},
};

// The unconfined open by name from the folder, which the folder's settings are
// compared with.
constexpr std::size_t FOLDER_BASE = 8;

// Runs `measure` in a child of its own, so that its confinement ends with it;
// what it measured, or -1.
template <typename Measure>
double measuredInChild(Measure measure) {
  int channel[2];
  if (pipe(channel) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    double value = measure();
    _exit(write(channel[1], &value, sizeof value) == sizeof value ? 0 : 3);
  }
  close(channel[1]);
  double value = -1;
  if (read(channel[0], &value, sizeof value) != sizeof value) value = -1;
  close(channel[0]);
  waitpid(child, nullptr, 0);
  return value;
}

double nanosecondsPerOpen(const Setting& setting, const std::string& path, int opens) {
  return measuredInChild([&] {
    std::string folderPath = path.substr(0, path.rfind('/'));
    std::string name = path.substr(path.rfind('/') + 1);
    int folder =
        setting.fromFolder ? open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    const char* opened = setting.fromFolder ? name.c_str() : path.c_str();
    int from = setting.fromFolder ? folder : AT_FDCWD;
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    if (setting.program) confineProcess(folder);
    if (setting.filterOnly) allowOnlyCheckSystemCalls();
    if (setting.handled != 0) {
      Rights rights = rightsOf(landlockVersionOfKernel(), false);
      rights.handled.handledAccessFs &= setting.handled;
      rights.readBeneath &= setting.handled;
      rights.restrictFlags = 0;
      if (!restrictWithLandlock(rights, folder)) _exit(1);
    }
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < opens; ++i) {
      int fd = openat(from, opened, O_RDONLY | O_CLOEXEC);
      if (fd < 0) _exit(2);
      close(fd);
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
               .count() /
           opens;
  });
}

// The one-off cost of the program's confinement.
double microsecondsToConfine() {
  return measuredInChild([] {
    auto start = std::chrono::steady_clock::now();
    confineProcess();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
  });
}

// The one-off cost of attaching the seccomp filter alone: one call.
double microsecondsToAttachFilter() {
  return measuredInChild([] {
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    auto start = std::chrono::steady_clock::now();
    if (!allowOnlyCheckSystemCalls()) return -1.0;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
  });
}

// A file `depth` folders below the root (counting the temporary folder's own).
std::string fileAtDepth(const std::string& base, int depth) {
  std::string path = base;
  for (int level = static_cast<int>(std::count(base.begin(), base.end(), '/')); level < depth;
       ++level) {
    path += "/d";
    mkdir(path.c_str(), 0700);
  }
  path += "/message.CNM";
  close(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  return path;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? static_cast<int>(std::strtol(argv[1], nullptr, 10)) : 15;
  int opens = argc > 2 ? static_cast<int>(std::strtol(argv[2], nullptr, 10)) : 20000;
  if (rounds < 1 || opens < 1) return 2;
  char base[] = "/tmp/tarnic-open-cost-XXXXXX";
  if (mkdtemp(base) == nullptr) return 1;
  std::printf(
      "Landlock version %ld; %d rounds of %d opens; ratio to unconfined: median "
      "[min, max]\n",
      landlockVersionOfKernel(), rounds, opens);
  std::vector<double> confining(static_cast<std::size_t>(rounds));
  for (double& us : confining) us = microsecondsToConfine();
  auto [fastest, slowest] = std::minmax_element(confining.begin(), confining.end());
  std::printf("confining the process once: %.0f us [%.0f, %.0f]\n", median(confining), *fastest,
              *slowest);
  std::vector<double> attaching(static_cast<std::size_t>(rounds));
  for (double& us : attaching) us = microsecondsToAttachFilter();
  auto [quickest, slowestAttach] = std::minmax_element(attaching.begin(), attaching.end());
  std::printf("attaching the seccomp filter alone: %.0f us [%.0f, %.0f]\n", median(attaching),
              *quickest, *slowestAttach);
  for (int depth : {3, 9}) {
    std::string path = fileAtDepth(base, depth);
    std::vector<std::vector<double>> ns(std::size(SETTINGS)), ratio(std::size(SETTINGS));
    for (int round = 0; round < rounds; ++round) {
      std::vector<double> now;
      for (const Setting& setting : SETTINGS)
        now.push_back(nanosecondsPerOpen(setting, path, opens));
      for (std::size_t s = 0; s < now.size(); ++s) {
        ns[s].push_back(now[s]);
        ratio[s].push_back(now[s] / now[SETTINGS[s].fromFolder ? FOLDER_BASE : 0]);
      }
    }
    std::printf("\ndepth %d (%s)\n", depth, path.c_str());
    for (std::size_t s = 0; s < std::size(SETTINGS); ++s) {
      auto [low, high] = std::minmax_element(ratio[s].begin(), ratio[s].end());
      std::printf("  %-46s %7.0f ns/open  %.3fx [%.3f, %.3f]\n", SETTINGS[s].name, median(ns[s]),
                  median(ratio[s]), *low, *high);
    }
  }
  std::error_code error;
  std::filesystem::remove_all(base, error);
  return error ? 1 : 0;
}
