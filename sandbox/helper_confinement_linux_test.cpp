// The helper's confinement tried as code run inside it would: what it may
// still open, start and map, seen from a forked child, and the whole reading
// through a real helper whose every message tries it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "descriptors/close_descriptors.h"
#include "helper/folder_helper.h"
#include "helper/handover.h"
#include "helper/read_in_helper.h"
#include "sandbox/sandbox.h"
#include "tests/kernel_features.h"
#include "tests/temp_folder.h"
#include "tests/test_doubles.h"

namespace {

constexpr std::size_t PAST_THE_LIMIT = 512ULL << 20;

// Whether a thread can be started here.
bool threadStarts() {
  pthread_t thread{};
  if (pthread_create(
          &thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr) != 0) {
    return false;
  }
  pthread_join(thread, nullptr);
  return true;
}

// Whether 512 MiB more can be mapped here, or allocated.
bool mapsPastTheLimit() {
  void* mapped = mmap(nullptr, PAST_THE_LIMIT, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped != MAP_FAILED) {
    munmap(mapped, PAST_THE_LIMIT);
    return true;
  }
  void* allocated = std::malloc(PAST_THE_LIMIT);
  std::free(allocated);
  return allocated != nullptr;
}

// Whether the address limit can be lifted, or changed at all: root may raise
// a hard limit; anyone may set the soft one again, the same call.
bool liftsTheLimit() {
  rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  if (setrlimit(RLIMIT_AS, &unlimited) == 0) return true;
  rlimit now{};
  return getrlimit(RLIMIT_AS, &now) == 0 && setrlimit(RLIMIT_AS, &now) == 0;
}

bool opens(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// A folder on disk with a message, a link among its names to a file outside
// it, and beside it a file no link leads to, a FIFO and a terminal's node.
struct Scene {
  TempFolder root;
  std::string folder = (root.path() / "new").string();
  std::string terminal;  // empty where no node can be made here
  std::string terminalDevice;

  Scene() {
    std::filesystem::create_directory(folder);
    root.message("new/0001.CNM", "d", "inside", "f");
    root.message("elsewhere.CNM", "d", "linked", "f");
    root.message("unlinked.CNM", "d", "unlinked", "f");
    std::filesystem::create_symlink(root.path() / "elsewhere.CNM", root.path() / "new/0002.CNM");
    mkfifo((root.path() / "fifo").c_str(), 0600);
    // The node of a pseudo-terminal of this machine, made outside /dev, as
    // a chroot's dev/ has them.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    struct stat status {};
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 &&
        stat(ptsname(master), &status) == 0) {
      std::string node = (root.path() / "tty").string();
      if (mknod(node.c_str(), S_IFCHR | 0600, status.st_rdev) == 0) terminal = node;
    }
    master_ = master;
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene() {
    if (master_ >= 0) close(master_);
  }

 private:
  int master_ = -1;
};

struct OpenCase {
  const char* what;
  std::function<std::string(const Scene&)> path;
  bool opens;
};

const OpenCase OPEN_CASES[] = {
    {"a message in the folder", [](const Scene& s) { return s.folder + "/0001.CNM"; }, true},
    {"a link's target outside it", [](const Scene& s) { return s.folder + "/0002.CNM"; }, true},
    {"the same target by its own path",
     [](const Scene& s) { return (s.root.path() / "elsewhere.CNM").string(); }, true},
    {"a file beside the folder",
     [](const Scene& s) { return (s.root.path() / "unlinked.CNM").string(); }, false},
    {"a FIFO outside /dev", [](const Scene& s) { return (s.root.path() / "fifo").string(); },
     false},
    {"a terminal's node outside /dev", [](const Scene& s) { return s.terminal; }, false},
    {"the system's files", [](const Scene&) { return std::string("/etc/passwd"); }, false},
};

// Code run in the confined helper opens the folder's files and the files its
// links lead to, nothing else; it starts no thread, lifts no limit (not even
// as root, whose hard limit only a filter holds) and maps no 512 MiB more.
TEST(HelperConfinement, ReadsTheFolderAndItsLinkedFilesOnlyAndStartsNothing) {
  if (landlockVersion() < 1) GTEST_SKIP() << "no Landlock in this kernel";
  Scene scene;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int folder = open(scene.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int linked = open((scene.folder + "/0002.CNM").c_str(), O_PATH | O_CLOEXEC);
    const int folders[] = {folder, -1, -1};
    const int files[] = {linked};
    confineHelperProcess(folders, files);
    std::string seen;
    for (const OpenCase& c : OPEN_CASES) {
      std::string path = c.path(scene);
      seen += path.empty() ? '-' : (opens(path) ? 'y' : 'n');
    }
    seen += threadStarts() ? 'y' : 'n';
    seen += liftsTheLimit() ? 'y' : 'n';
    seen += mapsPastTheLimit() ? 'y' : 'n';
    _exit(write(ends[1], seen.data(), seen.size()) == static_cast<ssize_t>(seen.size()) ? 0 : 1);
  }
  close(ends[1]);
  char seen[32] = {};
  ssize_t n = read(ends[0], seen, sizeof seen);
  close(ends[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_EQ(n, static_cast<ssize_t>(std::size(OPEN_CASES) + 3));
  for (std::size_t i = 0; i < std::size(OPEN_CASES); ++i) {
    if (seen[i] == '-') continue;  // no node could be made here
    EXPECT_EQ(seen[i] == 'y', OPEN_CASES[i].opens) << OPEN_CASES[i].what;
  }
  if (TARNIC_SECCOMP_FILTER && kernelHasSeccompFilters()) {
    EXPECT_EQ(seen[std::size(OPEN_CASES)], 'n') << "a thread started";
  }
  if (TARNIC_ADDRESS_LIMIT && TARNIC_SECCOMP_FILTER && kernelHasSeccompFilters()) {
    EXPECT_EQ(seen[std::size(OPEN_CASES) + 1], 'n') << "the address limit lifted";
  }
  if (TARNIC_ADDRESS_LIMIT) {
    EXPECT_EQ(seen[std::size(OPEN_CASES) + 2], 'n') << "512 MiB mapped";
  }
}

// The process that shows the report of a helper opens nothing at all: the
// FIFO and the terminal's node outside /dev included.
TEST(HelperConfinement, TheReportProcessOpensNeitherAFifoNorATerminalsNode) {
  if (landlockVersion() < 1) GTEST_SKIP() << "no Landlock in this kernel";
  Scene scene;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    confineReportProcess();
    bool opened = opens((scene.root.path() / "fifo").string()) ||
                  (!scene.terminal.empty() && opens(scene.terminal));
    _exit(opened ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the report process opened one";
}

// A folder in memory whose every message, opened in the helper once it has
// confined itself, tries to start a thread and to map 512 MiB, and says in
// its subject whether either worked.
std::unique_ptr<MailFolder> tryingFolder() {
  return std::make_unique<ScriptedFolder>(20, [](std::size_t) {
    std::string tried = std::string(threadStarts() ? "thread " : "") +
                        (mapsPastTheLimit() ? "memory " : "") + "tried";
    return "Date:          d\nSubject:       " + tried + "\nFrom:          f\nX-\n";
  });
}

// However code in the helper tries to start a thread or take memory, it
// fails, and the report gets every message whole.
TEST(HelperConfinement, AHelperThatTriesGetsNeitherAndTheReportStaysWhole) {
  HelperReading reading;
  reading.mailPath = "/nonexistent/tarnic-helper-confinement-" + std::to_string(getpid());
  // As the program reads a folder in the helper: readers started first.
  reading.openSource = [](const HelperSide& side) {
    return readFolderInHelper(
        tryingFolder(), forcedReaders(4, 16), side,
        [](const FolderDescriptors&, std::span<const int> keep) {
          closeDescriptorsExcept(keep);
          confineHelperProcess({}, {});
        },
        [] { (void)confineCallingThread(); });
  };
  HelperMessages handed = readInHelper(reading);
  ASSERT_NE(handed.source, nullptr);
  std::vector<std::string> subjects;
  MessageSummary summary;
  while (handed.source->next(summary)) subjects.push_back(summary.subject);
  EXPECT_EQ(handed.source->end(), ReadingEnd::complete);
  ASSERT_EQ(subjects.size(), 20u);
  bool threadsRefused = TARNIC_SECCOMP_FILTER && kernelHasSeccompFilters();
  std::string expected = std::string(threadsRefused ? "" : "thread ") +
                         (TARNIC_ADDRESS_LIMIT ? "" : "memory ") + "tried";
  for (const std::string& subject : subjects) EXPECT_EQ(subject, expected);
}

// A folder in memory whose first message, opened in the confined helper,
// hands over a thousand summaries of its own down the helper's pipe, the
// only pipe it holds.
std::unique_ptr<MailFolder> floodingFolder() {
  auto folder = std::make_unique<ScriptedFolder>(20, [](std::size_t) {
    return std::string("Date:          d\nSubject:       s\nFrom:          f\nX-\n");
  });
  folder->cue = [](ScriptedCall call, std::size_t index, const std::string&) {
    if (call != ScriptedCall::openingMessage || index != 0) return true;
    std::string records;
    for (std::uint32_t n = 0; n < 1000; ++n) appendSummaryRecord(records, n, {"d", "s", "f"});
    for (int fd = 3; fd < 64; ++fd) {
      struct stat status {};
      if (fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode)) {
        (void)!write(fd, records.data(), records.size());
      }
    }
    return true;
  };
  return folder;
}

// However many summaries code in the helper hands over, the report shows no
// more than the folder's names, counted before the first message was read.
TEST(HelperConfinement, AHelperHandsOverNoMoreSummariesThanTheFolderHasNames) {
  HelperReading reading;
  reading.mailPath = "/nonexistent/tarnic-helper-flood-" + std::to_string(getpid());
  // As the program reads a folder in the helper, here without readers.
  reading.openSource = [](const HelperSide& side) {
    ReadAheadPlan plan;
    plan.readers = 0;
    return readFolderInHelper(
        floodingFolder(), plan, side,
        [](const FolderDescriptors&, std::span<const int> keep) {
          closeDescriptorsExcept(keep);
          confineHelperProcess({}, {});
        },
        nullptr);
  };
  HelperMessages handed = readInHelper(reading);
  ASSERT_NE(handed.source, nullptr);
  std::size_t shown = 0;
  MessageSummary summary;
  while (handed.source->next(summary)) ++shown;
  EXPECT_EQ(shown, 20u);
  EXPECT_EQ(handed.source->end(), ReadingEnd::helperLost);
}

}  // namespace
