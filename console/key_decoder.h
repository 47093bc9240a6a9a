// Turns the bytes a terminal sends into key presses. A key that the terminal
// sends as several bytes is one press; function and cursor keys become the
// two-part codes of a PC keyboard (0 or 224, then a scan code).
//
// Accepted sequences (CSI is ESC [, SS3 is ESC O):
//   Up, Down, Right, Left   CSI A/B/C/D, SS3 A/B/C/D        224 then 72/80/77/75
//   Home, End               CSI H/F, SS3 H/F, CSI 1~/7~, CSI 4~/8~   224 then 71/79
//   Insert, Delete          CSI 2~, CSI 3~                   224 then 82/83
//   Page Up, Page Down      CSI 5~, CSI 6~                   224 then 73/81
//   F1-F4                   SS3 P/Q/R/S, CSI 11~-14~, CSI [A-[D     0 then 59-62
//   F5                      CSI 15~, CSI [E                  0 then 63
//   F6-F10                  CSI 17~-21~                      0 then 64-68
//   F11, F12                CSI 23~, CSI 24~                 224 then 133/134
// A modifier parameter (CSI 1;5C, CSI 3;2~) is ignored: Ctrl-Right is Right.
// Any other escape sequence is consumed whole and gives 224 then 0. A lone
// ESC (nothing follows in time) is 27. A multi-byte UTF-8 character is one
// press that gives its first byte.
#pragma once

#include <deque>
#include <optional>
#include <string>

struct KeyPress {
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
