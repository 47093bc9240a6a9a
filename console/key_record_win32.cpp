#include "console/key_record_win32.h"

namespace {

constexpr WORD SCAN_F11 = 133;
constexpr WORD SCAN_F12 = 134;
// The top row's 1-9 and 0 have scan codes 2-11; with Alt, a PC keyboard
// reports them as 120-129.
constexpr WORD SCAN_1 = 2;
constexpr WORD SCAN_0 = 11;
constexpr int ALT_DIGIT_OFFSET = 118;

constexpr DWORD ALT = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr DWORD CTRL = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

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

bool isLetterOrDigit(WORD key) {
  return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
}

bool isHighSurrogate(wchar_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(wchar_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Alt with a letter or digit, unless Ctrl is held too and a character came:
// that is AltGr (or Ctrl+Alt standing in for it) on a layout that puts
// characters there, such as '@' on a German keyboard's Q.
bool isAltKey(const KEY_EVENT_RECORD& key) {
  if ((key.dwControlKeyState & ALT) == 0 || !isLetterOrDigit(key.wVirtualKeyCode)) return false;
  bool altGr = (key.dwControlKeyState & CTRL) != 0 && key.uChar.UnicodeChar != 0;
  return !altGr;
}

// Alt held with the keypad's digits composes a character by its number; the
// console gives it with Alt's release.
bool isKeypadDigit(const KEY_EVENT_RECORD& key) {
  if (key.wVirtualKeyCode >= VK_NUMPAD0 && key.wVirtualKeyCode <= VK_NUMPAD9) return true;
  if ((key.dwControlKeyState & ENHANCED_KEY) != 0) return false;
  WORD scan = key.wVirtualScanCode;
  return (scan >= 71 && scan <= 73) || (scan >= 75 && scan <= 77) || (scan >= 79 && scan <= 82);
}

bool composesByNumber(const KEY_EVENT_RECORD& key) {
  return (key.dwControlKeyState & ALT) != 0 && (key.dwControlKeyState & CTRL) == 0 &&
         isKeypadDigit(key);
}

KeyPress altPress(const KEY_EVENT_RECORD& key) {
  int scan = key.wVirtualScanCode & 0xff;
  if (scan >= SCAN_1 && scan <= SCAN_0) scan += ALT_DIGIT_OFFSET;
  return KeyPress{KeyPress::FUNCTION, scan};
}

KeyPress keyWithoutCharacter(const KEY_EVENT_RECORD& key) {
  if (key.wVirtualKeyCode == VK_F11) return KeyPress{KeyPress::EXTENDED, SCAN_F11};
  if (key.wVirtualKeyCode == VK_F12) return KeyPress{KeyPress::EXTENDED, SCAN_F12};
  int prefix =
      (key.dwControlKeyState & ENHANCED_KEY) != 0 ? KeyPress::EXTENDED : KeyPress::FUNCTION;
  return KeyPress{prefix, key.wVirtualScanCode & 0xff};
}

}  // namespace

void KeyRecordDecoder::push(const KEY_EVENT_RECORD& key) {
  wchar_t unit = key.uChar.UnicodeChar;
  bool composed = !key.bKeyDown && key.wVirtualKeyCode == VK_MENU && unit != 0;
  if (!key.bKeyDown && !composed) return;
  if (key.bKeyDown && composesByNumber(key)) return;
  if (highSurrogate_ != 0) {
    wchar_t high = highSurrogate_;
    highSurrogate_ = 0;
    if (isLowSurrogate(unit)) {
      const wchar_t pair[] = {high, unit};
      ready_.push_back(KeyPress{characterCode(pair, 2)});
      return;
    }
    ready_.push_back(KeyPress{'?'});  // half a character
  }
  if (composed) {
    ready_.push_back(KeyPress{characterCode(&unit, 1)});
  } else if (isAltKey(key)) {
    ready_.push_back(altPress(key));
  } else if (isHighSurrogate(unit)) {
    highSurrogate_ = unit;
  } else if (isLowSurrogate(unit)) {
    ready_.push_back(KeyPress{'?'});
  } else if (unit != 0) {
    ready_.push_back(KeyPress{characterCode(&unit, 1)});
  } else if (!isModifier(key.wVirtualKeyCode)) {
    ready_.push_back(keyWithoutCharacter(key));
  }
}

std::optional<KeyPress> KeyRecordDecoder::next() {
  if (ready_.empty()) return std::nullopt;
  KeyPress press = ready_.front();
  ready_.pop_front();
  return press;
}

// Without best fit: a character the code page lacks must not pass for a
// look-alike ("ć" for "c").
int KeyRecordDecoder::characterCode(const wchar_t* units, int count) const {
  bool utf = codePage_ == CP_UTF8 || codePage_ == CP_UTF7;
  DWORD flags = utf ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  char bytes[8];
  int n = WideCharToMultiByte(codePage_, flags, units, count, bytes, sizeof bytes, nullptr,
                              utf ? nullptr : &usedDefault);
  if (n <= 0 || usedDefault) return '?';
  return static_cast<unsigned char>(bytes[0]);
}

DWORD keyWaitMode(DWORD saved) {
  constexpr DWORD CLEARED = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;
  return (saved & ~CLEARED) | ENABLE_PROCESSED_INPUT;
}
