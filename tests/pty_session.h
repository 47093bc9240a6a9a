// Runs the real program as a user meets it: under a pseudo-terminal that is
// its controlling terminal, or with no terminal at all.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

struct Launch {
  std::vector<std::string> arguments;    // after the program name
  std::string standardInput;             // a path; empty: the terminal
  std::string standardOutput;            // a path; empty: the terminal
  std::vector<std::string> environment;  // NAME=value pairs added
  // Runs the program in a process group of its own under a parent that stays
  // in the session, as a job-control shell would, so that it can be stopped.
  bool ownProcessGroup = false;
  // Started with these ignored, as nohup does; every other signal has its
  // default action and none is blocked, however the tests themselves were started.
  std::vector<int> ignoredSignals;
  bool closeStandardInput = false;
  // Started with no descriptor open beyond the standard three, as from a
  // login shell, rather than with whatever the test runner left open.
  bool onlyStandardDescriptors = false;
  bool closeStandardError = false;
  // The terminal's open file description made non-blocking, as a shell or an
  // earlier program may leave a shared one.
  bool nonBlockingTerminal = false;
};

// What the program cost, from wait4(2).
struct Cost {
  double cpuSeconds = 0;
  long peakKilobytes = 0;
};

class PtySession {
 public:
  explicit PtySession(const Launch& launch);
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;
  ~PtySession();

  // Reads what the terminal shows until `text` appears (carriage returns
  // removed) or `timeoutMs` passes.
  bool waitFor(const std::string& text, int timeoutMs = 5000);
  // Reads what arrives within `ms`.
  void drain(int ms);
  const std::string& screen() const { return screen_; }
  void send(const std::string& bytes);
  // The terminal's current modes, as the program set them.
  termios modes() const;
  // Changes the terminal's modes, as stty in another shell would.
  void setModes(const termios& modes);
  // True while the terminal is in the program's single-key, no-echo mode.
  bool inKeyWaitModes() const;
  // Waits until the terminal is (`waiting`) or is no longer in that mode.
  bool waitForKeyWaitModes(bool waiting, int timeoutMs = 5000);
  // Waits until the program sleeps in a system call, as in its wait for a
  // key, rather than running on its way there; true at once where /proc does
  // not tell. Valgrind holds back a fault signal (SIGSEGV, SIGBUS and the
  // like) that kill(2) sends while the program runs, until a system call of
  // the program returns: sent in the last steps before the read for a key, it
  // would wait as long as that read.
  bool waitUntilAsleep(int timeoutMs = 5000);
  // Waits for the program to end; false if it did not within `timeoutMs`.
  bool waitExit(int& status, int timeoutMs = 5000);
  const Cost& cost() const { return cost_; }
  bool running();
  // Hangs the terminal up, as a closed terminal window does.
  void hangUp();
  pid_t pid() const { return pid_; }
  // The terminal's foreground process group.
  pid_t foregroundGroup() const;

 private:
  void readAvailable(int timeoutMs);

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string screen_;
  Cost cost_;
};

struct Detached {
  int status = -1;
  std::string output;
  std::string errors;
  bool finished = false;
  Cost cost;
};

// A pipe whose ends are closed in a program started from this one, but for a
// copy given to it as one of its standard streams.
void makePipe(int ends[2]);

// Where a program started without a terminal sends its standard output and
// error: a descriptor of the caller's each, or -1 for /dev/null.
struct DetachedStreams {
  int output = -1;
  int errors = -1;
};

// Starts the program in a new session with no controlling terminal, standard
// input from /dev/null, with `environment`'s NAME=value pairs added and the
// `ignored` signals ignored. The caller waits for it.
pid_t startDetached(const std::vector<std::string>& arguments, DetachedStreams streams,
                    const std::vector<std::string>& environment = {},
                    const std::vector<int>& ignored = {});

// Runs the program in a new session with no controlling terminal, standard
// input from /dev/null, collecting both outputs (standard output into
// `standardOutputPath` instead, when one is given), with `environment`'s
// NAME=value pairs added.
Detached runDetached(const std::vector<std::string>& arguments, int timeoutMs = 10000,
                     const std::string& standardOutputPath = "",
                     const std::vector<std::string>& environment = {});

// For a child about to run the program: every signal to its default action,
// none blocked, then `ignored` ignored. A test run from a script's background
// job or under nohup inherits ignored signals, and the program rightly keeps
// a signal it was started with ignored; this way every start is the same.
void startWithDefaultSignals(const std::vector<int>& ignored = {});

// A path to the program under test: TARNIC_UNDER_TEST (a wrapper that runs
// it under valgrind, say) or the one just built.
std::string programPath();

// A report as the tests compare it: with TARNIC_CRLF_REPORT set (the Windows
// program, whose text streams end lines with CR LF) carriage returns are removed.
std::string asReport(std::string bytes);

// The state letter of /proc/<pid>/stat ('R' running, 'S' asleep, 'T'
// stopped), or '?' where there is none.
char processState(pid_t pid);

// Test timeouts are multiplied by TARNIC_TIME_SCALE, for slow runs under valgrind.
int scaled(int ms);
