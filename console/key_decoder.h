// Turns the bytes a terminal sends into key presses. A key that the terminal
// sends as several bytes is one press; function and cursor keys become the
// two-part codes of a PC keyboard (0 or 224, then a scan code).
//
// The sequences accepted, of xterm and its kin, the Linux console, rxvt, the
// VT100 and VT220, the BSD consoles (cons25, SCO), Sun, aixterm and the Mach
// console, and the code each gives are listed once, in key_decoder.cpp.
// A modifier parameter (CSI 1;5C, CSI 3;2~) is ignored: Ctrl-Right is Right,
// and Shift-F1 (CSI 1;2P) is F1.
// Any other escape sequence is consumed whole and gives 224 then 0. A lone
// ESC (nothing follows in time) is 27. A multi-byte UTF-8 character is one
// press that gives its first byte.
#pragma once

#include <deque>
#include <optional>
#include <string>

struct KeyPress {
  // The first code of a two-part code: 224 for the cursor and editing keys
  // and F11 and F12, 0 for F1 to F10.
  static constexpr int EXTENDED = 224;
  static constexpr int FUNCTION = 0;

  int code = 0;       // the first (or only) code
  int scanCode = -1;  // the second code of a two-part code, held back; -1 for none

  bool operator==(const KeyPress&) const = default;
};

// Bytes in, key presses out, with no file descriptor: the caller pushes each
// byte it reads and then takes the presses that are complete.
class KeyDecoder {
 public:
  // Takes one byte from the terminal.
  void push(unsigned char byte);
  // The next complete press, or nothing: more bytes are needed.
  std::optional<KeyPress> next();
  // No further byte came within the escape timeout: an open sequence ends
  // here, and its press is given by next().
  void flush();
  // True while a sequence is open, so the caller waits only briefly for more.
  bool inSequence() const { return state_ != State::ground; }

 private:
  enum class State { ground, escape, csi, ss3, linuxFunction, utf8 };

  void startKey(unsigned char byte);
  void finishSequence();
  void give(KeyPress key);

  State state_ = State::ground;
  std::string sequence_;
  int utf8Lead_ = 0;
  int utf8Left_ = 0;
  // Complete presses not yet taken: a byte that breaks off a UTF-8 character
  // completes both the broken character and, if it is a key of its own, itself.
  std::deque<KeyPress> ready_;
};
