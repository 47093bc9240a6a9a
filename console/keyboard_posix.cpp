// The keyboard on POSIX: the controlling terminal (/dev/tty), switched to
// single-key, no-echo input for the length of one wait and restored after it.
// A signal that ends or stops the program during a wait restores the saved
// modes first, so the user's shell never inherits a terminal without echo.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include <optional>

#include "console/descriptor_wait.h"
#include "console/keyboard.h"

namespace {

// How long the rest of an escape sequence may take to arrive; after that a
// lone ESC is the Escape key.
constexpr int ESCAPE_TIMEOUT_MS = 50;

// Every signal whose default action ends the process. Caught during a wait
// (unless ignored from the start), each restores the terminal and then ends
// the program as its default would.
constexpr int ENDING_SIGNALS[] = {
    SIGINT,    SIGQUIT, SIGTERM, SIGHUP, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM,
    SIGPROF,   SIGPIPE, SIGABRT, SIGBUS, SIGFPE,  SIGILL,  SIGSEGV, SIGTRAP, SIGSYS,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// Shared with the signal handlers, which only read them and call
// async-signal-safe functions.
int gTerminal = -1;
termios gSavedModes{};
termios gWaitModes{};
volatile sig_atomic_t gModesChanged = 0;
// Set when the terminal refused the wait modes on the way back from a stop.
volatile sig_atomic_t gModesRefused = 0;

bool setModes(const termios& modes) {
  int result = 0;
  do {
    result = tcsetattr(gTerminal, TCSANOW, &modes);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

void restoreModes() {
  if (gModesChanged != 0) {
    setModes(gSavedModes);
    gModesChanged = 0;
  }
}

// Takes the terminal's modes as they are now, to be restored after the wait,
// and derives the wait's single-key, no-echo modes from them.
bool readModes() {
  if (tcgetattr(gTerminal, &gSavedModes) != 0) return false;
  gWaitModes = gSavedModes;
  gWaitModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  gWaitModes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  gWaitModes.c_cc[VMIN] = 1;
  gWaitModes.c_cc[VTIME] = 0;
  return true;
}

// tcsetattr succeeds when any of the changes could be made: the modes are
// read back to see that echo and line input are really off.
bool enterWaitModes() {
  gModesChanged = 1;
  termios now{};
  bool entered = setModes(gWaitModes) && tcgetattr(gTerminal, &now) == 0 &&
                 (now.c_lflag & (ICANON | ECHO)) == 0;
  if (!entered) restoreModes();
  return entered;
}

void setAction(int signal, void (*handler)(int), struct sigaction* old = nullptr) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, old);
}

// Restore the terminal, then die of the same signal as the default would.
void onEndingSignal(int signal) {
  restoreModes();
  setAction(signal, SIG_DFL);
  (void)raise(signal);  // delivered when this handler returns
}

// The user may change the modes with stty while the program is stopped:
// they are read again before the wait goes on, and are the ones restored.
void onStopSignal(int) {
  int savedErrno = errno;
  bool wasWaiting = gModesChanged != 0;
  restoreModes();
  setAction(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  (void)raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stops here until continued
  setAction(SIGTSTP, onStopSignal);
  if (wasWaiting && !(readModes() && enterWaitModes())) gModesRefused = 1;
  errno = savedErrno;
}

// Owns the terminal modes and signal handlers for the length of one wait.
class WaitModes {
 public:
  WaitModes() {
    for (std::size_t i = 0; i < std::size(ENDING_SIGNALS); ++i) {
      catchUnlessIgnored(ENDING_SIGNALS[i], onEndingSignal, oldEnding_[i]);
    }
    catchUnlessIgnored(SIGTSTP, onStopSignal, oldStop_);
    gModesRefused = 0;
    // A terminal that refuses the modes is no keyboard: the wait ends at once.
    ready_ = readModes() && enterWaitModes();
  }
  WaitModes(const WaitModes&) = delete;
  WaitModes& operator=(const WaitModes&) = delete;
  ~WaitModes() {
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    restoreModes();
    // In reverse, so that a signal listed twice under two names gets its
    // first action back.
    for (std::size_t i = std::size(ENDING_SIGNALS); i-- > 0;) {
      sigaction(ENDING_SIGNALS[i], &oldEnding_[i], nullptr);
    }
    sigaction(SIGTSTP, &oldStop_, nullptr);
    sigprocmask(SIG_SETMASK, &old, nullptr);
  }
  bool ready() const { return ready_; }

 private:
  // A signal the program was started with ignored (nohup) stays ignored.
  static void catchUnlessIgnored(int signal, void (*handler)(int), struct sigaction& old) {
    sigaction(signal, nullptr, &old);
    if (old.sa_handler != SIG_IGN) setAction(signal, handler);
  }

  struct sigaction oldEnding_[std::size(ENDING_SIGNALS)]{};
  struct sigaction oldStop_ {};
  bool ready_ = false;
};

class TerminalKeyboard : public TwoPartCodeKeyboard {
 public:
  TerminalKeyboard() : fd_(openTerminal()) {}
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;
  ~TerminalKeyboard() override { disconnect(); }
  int descriptor() const override { return fd_; }

 protected:
  bool connected() const override { return fd_ >= 0; }

  std::optional<KeyPress> waitForPress() override {
    gTerminal = fd_;
    WaitModes modes;
    if (!modes.ready()) return std::nullopt;
    return readPress();
  }

  void disconnect() override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  // Kept clear of descriptors 0 to 2: with a standard stream closed, the
  // terminal must not take its place.
  static int openTerminal() {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    int high = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return high;
  }

  // An error or a hang-up is left to read() to report.
  bool byteArrivesSoon() const { return waitForDescriptor(fd_, false, ESCAPE_TIMEOUT_MS); }

  // One press, or nothing when the terminal hung up or cannot be read.
  std::optional<KeyPress> readPress() {
    while (true) {
      if (auto key = decoder_.next()) return key;
      if (decoder_.inSequence() && !byteArrivesSoon()) {
        decoder_.flush();
        continue;
      }
      unsigned char byte = 0;
      ssize_t n = read(fd_, &byte, 1);
      if (gModesRefused != 0) return std::nullopt;
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      decoder_.push(byte);
    }
  }

  int fd_;
  KeyDecoder decoder_;
};

}  // namespace

std::unique_ptr<KeySource> openConsoleKeyboard() {
  return std::make_unique<TerminalKeyboard>();
}
