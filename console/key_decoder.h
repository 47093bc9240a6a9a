// Turns the bytes a terminal sends into key presses. A key that the terminal
// sends as several bytes is one press; function and cursor keys become the
// two-part codes of a PC keyboard (0 or 224, then a scan code).
//
// Accepted sequences (CSI is ESC [, SS3 is ESC O), of xterm and its kin, the
// Linux console, rxvt, the VT100 and VT220, the BSD consoles (cons25, SCO),
// Sun, aixterm and the Mach console:
//   Up, Down, Right, Left   CSI A/B/C/D, SS3 A/B/C/D        224 then 72/80/77/75
//   Home                    CSI H, SS3 H, CSI 1~, CSI 7~, CSI 214z     224 then 71
//   End                     CSI F, SS3 F, CSI 4~, CSI 8~, CSI 220z, CSI 146q, CSI Y
//                                                            224 then 79
//   Insert                  CSI 2~, CSI L, CSI @, CSI 247z, CSI 139q   224 then 82
//   Delete                  CSI 3~                           224 then 83
//   Page Up                 CSI 5~, CSI I, CSI 216z, CSI 150q          224 then 73
//   Page Down               CSI 6~, CSI G, CSI 222z, CSI 154q          224 then 81
//   F1-F4                   SS3 P/Q/R/S, CSI 11~-14~, CSI [A-[D, CSI M/N/O/P
//                                                            0 then 59-62
//   F5-F10                  CSI 15~, CSI 17~-21~, CSI [E (F5), SS3 t/u/v/l/w/x,
//                           SS3 T-Y, CSI Q-V                 0 then 63-68
//   F1-F10                  CSI 224z-233z, CSI 001q-010q     0 then 59-68
//   F11, F12                CSI 23~/24~, CSI W/X, CSI 234z/235z, CSI 011q/012q
//                                                            224 then 133/134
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
