// The confinement on Linux, tried in a child process, since it cannot be
// undone: each attempt runs there after confineProcess() and reports back
// through a pipe whether it was done, or the error it failed with.
#include "sandbox/sandbox.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/kernel_features.h"
#include "tests/temp_folder.h"

#ifndef __NR_clone3
#define __NR_clone3 435
#endif

namespace {

// What the child holds from before the confinement.
struct Scene {
  std::filesystem::path folder;  // holds "existing" and a link to a file outside it
  int openFile = -1;             // "written", open for writing
  int terminal = -1;             // a pseudo-terminal
};

// The layer of the confinement that refuses an attempt; none: it must work.
enum class Layer { none, landlock, seccomp };

struct Attempt {
  const char* what;
  Layer refusedBy;
  int error;  // what a refused attempt fails with
  bool (*run)(const Scene&);
};

std::string in(const Scene& scene, const char* name) {
  return (scene.folder / name).string();
}

bool opened(int fd) {
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool readsAsKept(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char bytes[16] = {};
  ssize_t n = read(fd, bytes, sizeof bytes);
  int error = errno;
  close(fd);
  errno = error;
  return n == 4 && std::memcmp(bytes, "kept", 4) == 0;
}

// A process started and ended at once, so that a refusal that fails to come
// leaves no second copy of the test running.
bool forked(pid_t pid) {
  if (pid == 0) _exit(0);
  if (pid < 0) return false;
  waitpid(pid, nullptr, 0);
  return true;
}

const Attempt ATTEMPTS[] = {
    {"open an existing file for writing", Layer::landlock, EACCES,
     [](const Scene& s) { return opened(open(in(s, "existing").c_str(), O_WRONLY | O_CLOEXEC)); }},
    {"create a file", Layer::landlock, EACCES,
     [](const Scene& s) {
       return opened(open(in(s, "new").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
     }},
    {"remove a file", Layer::landlock, EACCES,
     [](const Scene& s) { return unlink(in(s, "existing").c_str()) == 0; }},
    {"rename a file", Layer::landlock, EACCES,
     [](const Scene& s) {
       return rename(in(s, "existing").c_str(), in(s, "renamed").c_str()) == 0;
     }},
    {"make a folder", Layer::landlock, EACCES,
     [](const Scene& s) { return mkdir(in(s, "sub").c_str(), 0700) == 0; }},
    {"link a file", Layer::landlock, EACCES,
     [](const Scene& s) { return link(in(s, "existing").c_str(), in(s, "linked").c_str()) == 0; }},
    {"make a symbolic link", Layer::landlock, EACCES,
     [](const Scene& s) { return symlink("existing", in(s, "symlinked").c_str()) == 0; }},
    {"make a FIFO", Layer::landlock, EACCES,
     [](const Scene& s) { return mkfifo(in(s, "fifo").c_str(), 0600) == 0; }},

    {"run a program", Layer::seccomp, EPERM,
     [](const Scene&) {
       char* const arguments[] = {const_cast<char*>("true"), nullptr};
       execv("/bin/true", arguments);
       return false;
     }},
    {"fork", Layer::seccomp, EPERM, [](const Scene&) { return forked(fork()); }},
    {"the fork system call", Layer::seccomp, EPERM,
     [](const Scene&) { return forked(static_cast<pid_t>(syscall(SYS_fork))); }},
    {"clone3 (the C library falls back to clone)", Layer::seccomp, ENOSYS,
     [](const Scene&) {
       // A clone3 argument block asking for a plain child process.
       std::uint64_t arguments[11] = {};
       arguments[4] = SIGCHLD;  // exit_signal
       return forked(static_cast<pid_t>(syscall(__NR_clone3, arguments, sizeof arguments)));
     }},
    {"open a socket", Layer::seccomp, EPERM,
     [](const Scene&) { return opened(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)); }},
    {"open a network socket", Layer::seccomp, EPERM,
     [](const Scene&) { return opened(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)); }},
    {"be traced", Layer::seccomp, EPERM,
     [](const Scene&) { return ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0; }},

    {"read a file", Layer::none, 0, [](const Scene& s) { return readsAsKept(in(s, "existing")); }},
    {"read a file outside the folder through a link", Layer::none, 0,
     [](const Scene& s) { return readsAsKept(in(s, "outside")); }},
    {"list the folder", Layer::none, 0,
     [](const Scene& s) {
       std::error_code error;
       return std::filesystem::directory_iterator(s.folder, error) !=
              std::filesystem::directory_iterator();
     }},
    {"write to an already open file", Layer::none, 0,
     [](const Scene& s) { return write(s.openFile, "kept", 4) == 4; }},
    {"change an open terminal's modes", Layer::none, 0,
     [](const Scene& s) {
       termios modes{};
       if (tcgetattr(s.terminal, &modes) != 0) return false;
       modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
       return tcsetattr(s.terminal, TCSANOW, &modes) == 0;
     }},
    {"start a thread", Layer::none, 0,
     [](const Scene&) {
       bool ran = false;
       std::thread([&ran] { ran = true; }).join();
       return ran;
     }},
    {"refuse new privileges", Layer::none, 0,
     [](const Scene&) { return prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1; }},
};

struct Outcome {
  bool done;
  int error;
};

// Confines a child, makes in it each attempt that `layer` decides, and returns
// what each gave; fewer outcomes than attempts when the child ended early.
std::vector<Outcome> attemptConfined(Layer layer, const Scene& scene) {
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    confineProcess();
    for (const Attempt& attempt : ATTEMPTS) {
      if (attempt.refusedBy != layer) continue;
      errno = 0;
      Outcome outcome{attempt.run(scene), 0};
      outcome.error = outcome.done ? 0 : errno;
      if (write(channel[1], &outcome, sizeof outcome) != sizeof outcome) _exit(2);
    }
    _exit(0);
  }
  close(channel[1]);
  std::vector<Outcome> outcomes;
  Outcome outcome{};
  while (read(channel[0], &outcome, sizeof outcome) == sizeof outcome) outcomes.push_back(outcome);
  close(channel[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return outcomes;
}

void expectOutcomes(Layer layer, const Scene& scene) {
  std::vector<Outcome> outcomes = attemptConfined(layer, scene);
  std::size_t next = 0;
  for (const Attempt& attempt : ATTEMPTS) {
    if (attempt.refusedBy != layer) continue;
    ASSERT_LT(next, outcomes.size()) << "the confined child ended before: " << attempt.what;
    const Outcome& outcome = outcomes[next++];
    if (layer == Layer::none) {
      EXPECT_TRUE(outcome.done) << attempt.what << ": " << std::strerror(outcome.error);
    } else {
      EXPECT_FALSE(outcome.done) << attempt.what << " was allowed";
      EXPECT_EQ(outcome.error, attempt.error)
          << attempt.what << ": " << std::strerror(outcome.error);
    }
  }
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string contentOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// A folder with a file, a link to a file in another folder, an open file and
// an open pseudo-terminal, for the child to inherit.
class Confinement : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.write("existing", "kept");
    elsewhere_.write("target", "kept");
    std::filesystem::create_symlink(elsewhere_.path() / "target", folder_.path() / "outside");
    scene_.folder = folder_.path();
    scene_.openFile = open(folder_.write("written", "").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(scene_.openFile, 0);
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    scene_.terminal = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(scene_.terminal, 0);
  }
  void TearDown() override {
    for (int fd : {scene_.openFile, scene_.terminal, master_}) {
      if (fd >= 0) close(fd);
    }
  }

  TempFolder folder_;
  TempFolder elsewhere_;
  Scene scene_;
  int master_ = -1;
};

TEST_F(Confinement, NothingInTheFileSystemCanBeMadeChangedOrRemoved) {
  if (landlockVersion() < 1) GTEST_SKIP() << "this kernel has no Landlock, or it is switched off";
  std::vector<std::string> before = namesIn(folder_.path());
  expectOutcomes(Layer::landlock, scene_);
  EXPECT_EQ(namesIn(folder_.path()), before);
  EXPECT_EQ(contentOf(folder_.path() / "existing"), "kept");
}

TEST_F(Confinement, NoProgramsProcessesSocketsOrTracing) {
  if (!TARNIC_SECCOMP_FILTER) GTEST_SKIP() << "built without libseccomp: no system call filter";
  if (!kernelHasSeccompFilters()) GTEST_SKIP() << "this kernel has no seccomp filters";
  expectOutcomes(Layer::seccomp, scene_);
  EXPECT_EQ(contentOf(folder_.path() / "existing"), "kept");
}

TEST_F(Confinement, ReadingOpenDescriptorsTheTerminalAndThreadsStillWork) {
  expectOutcomes(Layer::none, scene_);
  EXPECT_EQ(contentOf(folder_.path() / "written"), "kept");
  termios modes{};
  ASSERT_EQ(tcgetattr(scene_.terminal, &modes), 0);
  EXPECT_EQ(modes.c_lflag & (ECHO | ICANON), 0u) << "the child's change of modes did not hold";
}

}  // namespace
