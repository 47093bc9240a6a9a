// The keyboard on Windows: the console input (CONIN$, never standard input),
// read one key press at a time without echo. Keys without a character give
// the console's two-part codes: 224 then the scan code for the grey cursor
// and editing keys and F11/F12, 0 then the scan code for F1-F10 and the
// keypad's keys. The console's modes are restored after every wait, also
// when Ctrl-C or a closed window ends the program during one.
#include <windows.h>

#include "console/keyboard.h"

namespace {

constexpr int EXTENDED = 224;
constexpr int FUNCTION = 0;
constexpr WORD SCAN_F11 = 133;
constexpr WORD SCAN_F12 = 134;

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
    DWORD mode = (gSavedMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) |
                 ENABLE_PROCESSED_INPUT;
    InterlockedExchange(&gModeChanged, 1);
    ready_ = SetConsoleMode(console, mode) != 0;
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

bool isModifier(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return true;
    default:
      return false;
  }
}

// A character in the console's input code page, as a one-byte code.
int characterCode(wchar_t character) {
  char bytes[8];
  int n =
      WideCharToMultiByte(GetConsoleCP(), 0, &character, 1, bytes, sizeof bytes, nullptr, nullptr);
  return n > 0 ? static_cast<unsigned char>(bytes[0]) : '?';
}

std::optional<KeyPress> pressOf(const KEY_EVENT_RECORD& key) {
  if (!key.bKeyDown) return std::nullopt;
  if (key.uChar.UnicodeChar != 0) return KeyPress{characterCode(key.uChar.UnicodeChar)};
  if (isModifier(key.wVirtualKeyCode)) return std::nullopt;
  if (key.wVirtualKeyCode == VK_F11) return KeyPress{EXTENDED, SCAN_F11};
  if (key.wVirtualKeyCode == VK_F12) return KeyPress{EXTENDED, SCAN_F12};
  int prefix = (key.dwControlKeyState & ENHANCED_KEY) != 0 ? EXTENDED : FUNCTION;
  return KeyPress{prefix, key.wVirtualScanCode & 0xff};
}

class ConsoleKeyboard : public TwoPartCodeKeyboard {
 public:
  ConsoleKeyboard()
      : console_(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr)) {}
  ConsoleKeyboard(const ConsoleKeyboard&) = delete;
  ConsoleKeyboard& operator=(const ConsoleKeyboard&) = delete;
  ~ConsoleKeyboard() override { disconnect(); }

 protected:
  bool connected() const override { return console_ != INVALID_HANDLE_VALUE; }

  std::optional<KeyPress> waitForPress() override {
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
      if (auto press = pressOf(record.Event.KeyEvent)) return press;
    }
  }

  HANDLE console_;
};

}  // namespace

std::unique_ptr<KeySource> openConsoleKeyboard() {
  return std::make_unique<ConsoleKeyboard>();
}
