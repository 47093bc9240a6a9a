// The keyboard on Windows: the console input (CONIN$, never standard input),
// read one key press at a time without echo; console/key_record_win32.h
// turns its key records into presses. The console's modes are restored after
// every wait, also when Ctrl-C or a closed window ends the program during one.
#include <windows.h>

#include "console/key_record_win32.h"
#include "console/keyboard.h"

namespace {

HANDLE gConsole = INVALID_HANDLE_VALUE;
DWORD gSavedMode = 0;
volatile LONG gModeChanged = 0;

void restoreMode() {
  if (InterlockedExchange(&gModeChanged, 0) != 0) SetConsoleMode(gConsole, gSavedMode);
}

// Runs on a thread of its own; the default handler then ends the program.
BOOL WINAPI onConsoleEvent(DWORD) {
  restoreMode();
  return FALSE;
}

class WaitMode {
 public:
  explicit WaitMode(HANDLE console) {
    gConsole = console;
    if (!GetConsoleMode(console, &gSavedMode)) return;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    InterlockedExchange(&gModeChanged, 1);
    ready_ = SetConsoleMode(console, keyWaitMode(gSavedMode)) != 0;
  }
  WaitMode(const WaitMode&) = delete;
  WaitMode& operator=(const WaitMode&) = delete;
  ~WaitMode() {
    restoreMode();
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  }
  bool ready() const { return ready_; }

 private:
  bool ready_ = false;
};

class ConsoleKeyboard : public TwoPartCodeKeyboard {
 public:
  ConsoleKeyboard()
      : console_(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr)),
        records_(GetConsoleCP()) {}
  ConsoleKeyboard(const ConsoleKeyboard&) = delete;
  ConsoleKeyboard& operator=(const ConsoleKeyboard&) = delete;
  ~ConsoleKeyboard() override { disconnect(); }

 protected:
  bool connected() const override { return console_ != INVALID_HANDLE_VALUE; }

  std::optional<KeyPress> waitForPress() override {
    if (auto press = records_.next()) return press;
    WaitMode mode(console_);
    if (!mode.ready()) return std::nullopt;
    return readPress();
  }

  void disconnect() override {
    if (console_ != INVALID_HANDLE_VALUE) CloseHandle(console_);
    console_ = INVALID_HANDLE_VALUE;
  }

 private:
  std::optional<KeyPress> readPress() {
    while (true) {
      INPUT_RECORD record{};
      DWORD read = 0;
      if (!ReadConsoleInputW(console_, &record, 1, &read) || read == 0) return std::nullopt;
      if (record.EventType != KEY_EVENT) continue;
      records_.push(record.Event.KeyEvent);
      if (auto press = records_.next()) return press;
    }
  }

  HANDLE console_;
  KeyRecordDecoder records_;
};

}  // namespace

std::unique_ptr<KeySource> openConsoleKeyboard() {
  return std::make_unique<ConsoleKeyboard>();
}
