// The single-keystroke wait behind every prompt.
#pragma once

#include <memory>
#include <optional>

#include "console/key_decoder.h"

// The code a wait returns when there is no keyboard to wait on (no terminal,
// or it hung up): Enter, which neither continues the listing nor is special.
constexpr int NO_KEYBOARD_KEY = 13;

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits for one key and returns its code (0 to 255).
  virtual int readKey() = 0;
  // The device's descriptor, to be kept when others are closed; -1 for none.
  virtual int descriptor() const { return -1; }
};

// A keyboard that gives whole presses, as both consoles do. It hands out a
// two-part code one half per call: the scan code is held back and returned by
// the next call without waiting. Where there is no device, or it is gone,
// this and every later wait returns NO_KEYBOARD_KEY at once.
class TwoPartCodeKeyboard : public KeySource {
 public:
  int readKey() final;

 protected:
  // Whether there is a device to wait on.
  virtual bool connected() const = 0;
  // Waits for one press in single-key, no-echo mode; nothing when the device
  // hung up, ended or cannot be read.
  virtual std::optional<KeyPress> waitForPress() = 0;
  // Lets go of the device after it failed.
  virtual void disconnect() = 0;

 private:
  int held_ = -1;
};

// The console keyboard: the controlling terminal, never standard input.
std::unique_ptr<KeySource> openConsoleKeyboard();
