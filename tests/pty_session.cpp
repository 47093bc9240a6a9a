/*
 * Runs the program under test either on a pseudo-terminal or in a session without one, and
 * collects its output, exit status and resource use. Both ways fork, reset the signals, arrange
 * the descriptors and exec; a child that cannot go on leaves through `_exit` and so never returns
 * into the test. `PtySession` has no reading thread: `screen_` grows only while one of its waiting
 * methods runs, which also keeps the program from blocking on a full terminal. `reaped_` records
 * that the child's status has been collected, after which its process id must not be signalled or
 * waited for again.
 */
#include "tests/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "forkpty.h"  // generated: this system's header for forkpty

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because `poll` takes a negative timeout as no limit. Fractions are cut off, so
// 0.6 ms left already counts as 0.
int msLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The pointers lead into `arguments` and `program`, so both must stay alive and unchanged until
// the exec; that is why the caller supplies `program`.
std::vector<char*> argvFor(const std::vector<std::string>& arguments, std::string& program) {
  program = programPath();
  std::vector<char*> argv{program.data()};
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// For the forked child only: a failed open ends the process, with a status distinct from the 126
// and 127 used below. An empty path leaves the descriptor as it is.
void redirect(const std::string& path, int fd, int flags) {
  if (path.empty()) return;
  int opened = open(path.c_str(), flags, 0644);
  if (opened < 0) _exit(120);
  dup2(opened, fd);
  close(opened);
}

Cost costOf(const rusage& usage) {
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return Cost{seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss};
}

[[noreturn]] void execProgram(const Launch& launch) {
  // `putenv` stores the pointer itself, not a copy, so the strings in `launch` have to last until
  // the exec.
  for (const auto& pair : launch.environment) putenv(const_cast<char*>(pair.c_str()));
  startWithDefaultSignals(launch.ignoredSignals);
  if (launch.nonBlockingTerminal) {
    // Done before the redirections, so the flag lands on the terminal and not on a file that
    // replaces it.
    fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
  }
  if (launch.onlyStandardDescriptors) {
    // Inherited descriptors have low numbers; the bound keeps this quick.
    long most = std::min(sysconf(_SC_OPEN_MAX), 4096L);
    for (int fd = STDERR_FILENO + 1; fd < most; ++fd) close(fd);
  }
  if (launch.closeStandardInput) close(STDIN_FILENO);
  if (launch.closeStandardError) close(STDERR_FILENO);
  redirect(launch.standardInput, STDIN_FILENO, O_RDONLY);
  redirect(launch.standardOutput, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
  std::string program;
  auto argv = argvFor(launch.arguments, program);
  execv(argv[0], argv.data());
  // `_exit` skips exit handlers and the flushing of stdio buffers, which are copies of the test's
  // own.
  _exit(127);
}

// The parent stays behind as the session's leader and passes on how the
// program ended.
[[noreturn]] void runAsJob(const Launch& launch) {
  pid_t job = fork();
  if (job == 0) {
    // Parent and child both set the group, so it exists whichever of them runs first.
    setpgid(0, 0);
    // A background process that calls `tcsetpgrp` gets SIGTTOU, which would stop it before it
    // could take the foreground.
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    execProgram(launch);
  }
  setpgid(job, job);
  int status = 0;
  while (waitpid(job, &status, 0) < 0) {
  }
  // Dying of the same signal lets `waitExit` see the job's end as if it had waited for the job.
  // The default action comes back first, since this process may be ignoring the signal; 126 is
  // left for when the signal does not kill.
  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    kill(getpid(), WTERMSIG(status));
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
}

}  // namespace

// An exec keeps ignored signals and the blocked mask, so whatever the test runner had set would
// reach the program. The defaults come first, or the loop would undo the requested ignoring.
void startWithDefaultSignals(const std::vector<int>& ignored) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  // SIGKILL, SIGSTOP and the signals the C library keeps for itself refuse
  // the change, harmlessly.
  for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &byDefault, nullptr);
  for (int signal : ignored) ::signal(signal, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

std::string asReport(std::string bytes) {
  if (std::getenv("TARNIC_CRLF_REPORT") == nullptr) return bytes;
  std::erase(bytes, '\r');
  return bytes;
}

// Only ever lengthens: 3000 with a scale of "4" gives 12000, while "0" or text that is no number
// gives 3000.
int scaled(int ms) {
  const char* scale = std::getenv("TARNIC_TIME_SCALE");
  return scale != nullptr ? ms * std::max(1, std::atoi(scale)) : ms;
}

// The command name stands in parentheses and may itself hold spaces or a ")", so the last one is
// sought: in "42 (a b) S 1" the state is two characters after it. An unreadable entry gives '?'.
char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  auto close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

std::string programPath() {
  const char* overridden = std::getenv("TARNIC_UNDER_TEST");
  return overridden != nullptr ? overridden : TARNIC_BINARY;
}

PtySession::PtySession(const Launch& launch) {
  winsize size{24, 80, 0, 0};
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    // The stand-in shell too: ignoring a hang-up, it stays to pass on how the job ended.
    startWithDefaultSignals(launch.ignoredSignals);
    // Neither call returns, so only the parent leaves the constructor.
    if (launch.ownProcessGroup) runAsJob(launch);
    execProgram(launch);
  }
}

PtySession::~PtySession() {
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    // A job in its own group would survive the death of its leader, so the foreground group is
    // killed too. The check for a positive number matters: negated, -1 would name process 1, and 0
    // the test's own group.
    pid_t group = foregroundGroup();
    if (group > 0) kill(-group, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtySession::readAvailable(int timeoutMs) {
  if (master_ < 0) return;
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return;
  char buffer[4096];
  // One read takes at most 4096 bytes, so callers loop. A failed read gives -1 and adds nothing.
  ssize_t n = read(master_, buffer, sizeof buffer);
  for (ssize_t i = 0; i < n; ++i) {
    if (buffer[i] != '\r') screen_.push_back(buffer[i]);
  }
}

// Searches everything received since the start, so text that appeared before the call satisfies it
// at once.
bool PtySession::waitFor(const std::string& text, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(scaled(timeoutMs));
  while (screen_.find(text) == std::string::npos) {
    if (msLeft(deadline) == 0) return false;
    readAvailable(std::min(msLeft(deadline), 50));
  }
  return true;
}

// Uses up the whole time even when nothing arrives, and is not stretched by `scaled`.
void PtySession::drain(int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (msLeft(deadline) > 0) readAvailable(std::min(msLeft(deadline), 20));
}

void PtySession::send(const std::string& bytes) {
  if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("write to the terminal failed");
  }
}

termios PtySession::modes() const {
  termios t{};
  tcgetattr(master_, &t);
  return t;
}

void PtySession::setModes(const termios& modes) {
  if (tcsetattr(master_, TCSANOW, &modes) != 0) throw std::runtime_error("tcsetattr failed");
}

bool PtySession::inKeyWaitModes() const {
  termios t = modes();
  return (t.c_lflag & (ICANON | ECHO)) == 0;
}

bool PtySession::waitForKeyWaitModes(bool waiting, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(scaled(timeoutMs));
  while (inKeyWaitModes() != waiting) {
    if (msLeft(deadline) == 0) return false;
    readAvailable(10);
  }
  return true;
}

// '?' ends the wait as well, so true can also mean that the process is gone.
bool PtySession::waitUntilAsleep(int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(scaled(timeoutMs));
  for (char state = processState(pid_); state != 'S' && state != '?'; state = processState(pid_)) {
    if (msLeft(deadline) == 0) return false;
    readAvailable(5);
  }
  return true;
}

pid_t PtySession::foregroundGroup() const {
  return master_ >= 0 ? tcgetpgrp(master_) : -1;
}

// Succeeds once per child: after the status is collected, `wait4` finds no child and a further
// call runs into its timeout. The short drain picks up output still in the terminal at the end.
bool PtySession::waitExit(int& status, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(scaled(timeoutMs));
  while (true) {
    rusage usage{};
    pid_t done = wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) {
      reaped_ = true;
      cost_ = costOf(usage);
      drain(20);
      return true;
    }
    if (msLeft(deadline) == 0) return false;
    readAvailable(std::min(msLeft(deadline), 20));
  }
}

// Finding the child ended collects and discards its status, so `waitExit` cannot report it
// afterwards.
bool PtySession::running() {
  if (reaped_) return false;
  int status = 0;
  pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == pid_) reaped_ = true;
  return done == 0;
}

void PtySession::hangUp() {
  close(master_);
  master_ = -1;
}

void makePipe(int ends[2]) {
  if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
  // The program then keeps only the copies made by `dup2`, which do not inherit the flag. A stray
  // copy of an end would hide a closed reader or delay end of file.
  for (int i = 0; i < 2; ++i) fcntl(ends[i], F_SETFD, FD_CLOEXEC);
}

pid_t startDetached(const std::vector<std::string>& arguments, DetachedStreams streams,
                    const std::vector<std::string>& environment, const std::vector<int>& ignored) {
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid > 0) return pid;
  // A new session has no controlling terminal, so the program cannot reach the test's own through
  // /dev/tty.
  setsid();
  for (const auto& pair : environment) putenv(const_cast<char*>(pair.c_str()));
  startWithDefaultSignals(ignored);
  int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  dup2(devNull, STDIN_FILENO);
  dup2(streams.output >= 0 ? streams.output : devNull, STDOUT_FILENO);
  dup2(streams.errors >= 0 ? streams.errors : devNull, STDERR_FILENO);
  std::string program;
  auto argv = argvFor(arguments, program);
  execv(argv[0], argv.data());
  _exit(127);
}

Detached runDetached(const std::vector<std::string>& arguments, int timeoutMs,
                     const std::string& standardOutputPath,
                     const std::vector<std::string>& environment) {
  int out[2], err[2];
  makePipe(out);
  makePipe(err);
  int reportFile = -1;
  if (!standardOutputPath.empty()) {
    reportFile = open(standardOutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (reportFile < 0) throw std::runtime_error("cannot open " + standardOutputPath);
  }
  pid_t pid =
      startDetached(arguments, {reportFile >= 0 ? reportFile : out[1], err[1]}, environment);
  if (reportFile >= 0) close(reportFile);
  // End of file arrives only when each write end is closed, this process's included. With a report
  // file, `out` has no writer left and `output` stays empty.
  close(out[1]);
  close(err[1]);
  Detached result;
  auto deadline = Clock::now() + std::chrono::milliseconds(scaled(timeoutMs));
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.output, &result.errors};
  int open = 2;
  // Both pipes are served together; reading one to its end first could leave the program stuck on
  // the other, full one. `poll` skips entries whose descriptor is -1.
  while (open > 0 && msLeft(deadline) > 0) {
    if (poll(fds, 2, msLeft(deadline)) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  // A pipe still open here means that the deadline passed; without the kill, the `wait4` below
  // could block for as long as the program runs.
  if (open > 0) kill(pid, SIGKILL);
  for (auto& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  rusage usage{};
  wait4(pid, &result.status, 0, &usage);
  result.cost = costOf(usage);
  result.finished = open == 0;
  result.output = asReport(std::move(result.output));
  result.errors = asReport(std::move(result.errors));
  return result;
}
