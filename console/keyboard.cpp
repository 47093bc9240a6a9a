#include "console/keyboard.h"

int PressKeyboard::readKey() {
  if (held_ >= 0) {
    int code = held_;
    held_ = -1;
    return code;
  }
  KeyPress press = waitForPress();
  held_ = press.second;
  return press.first;
}
