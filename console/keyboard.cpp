/*
 * Splits presses into single codes, emptying the held half before the device is checked or waited
 * on.
 */
#include "console/keyboard.h"

int TwoPartCodeKeyboard::readKey() {
  if (held_ >= 0) {
    int code = held_;
    held_ = -1;
    return code;
  }
  if (!connected()) return NO_KEYBOARD_KEY;
  std::optional<KeyPress> press = waitForPress();
  if (!press) {
    disconnect();
    return NO_KEYBOARD_KEY;
  }
  held_ = press->scanCode;
  return press->code;
}
