// The single-keystroke wait behind every prompt.
#pragma once

#include <memory>

#include "console/key_decoder.h"

// The code a wait returns when there is no keyboard to wait on (no terminal,
// or it hung up): Enter, which neither continues the listing nor is special.
constexpr int NO_KEYBOARD_KEY = 13;

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits for one key and returns its code (0 to 255).
  virtual int readKey() = 0;
};

// Hands out a press's two-part code one half per call: the scan code is held
// back and returned by the next call without waiting.
class PressKeyboard : public KeySource {
 public:
  int readKey() final;

 protected:
  virtual KeyPress waitForPress() = 0;

 private:
  int held_ = -1;
};

// The console keyboard: the controlling terminal, never standard input.
std::unique_ptr<KeySource> openConsoleKeyboard();
