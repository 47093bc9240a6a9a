// Turns the console's key records into presses. A key without a character
// gives the console's two-part codes: 224 then the scan code for the grey
// cursor and editing keys and F11/F12, 0 then the scan code for F1-F10 and
// the keypad's keys. Alt with a letter gives 0 then the key's scan code
// (Alt+C: 0 then 46), Alt with a digit of the top row 0 then 120-129, as a PC
// keyboard reports them. AltGr (Ctrl and Alt together) giving a character
// keeps it, and so does Alt with the keypad's digits, which types a character
// by its number. A character is one press whose code is its first byte in the
// console's input code page, '?' where it has none; a character beyond 16 bits
// arrives as two records (a UTF-16 surrogate pair) and is one press.
#pragma once

#include <windows.h>

#include <deque>
#include <optional>

#include "console/key_decoder.h"

class KeyRecordDecoder {
 public:
  // `codePage`: the console's input code page (GetConsoleCP).
  explicit KeyRecordDecoder(UINT codePage) : codePage_(codePage) {}

  // Takes one key record, pressed or released.
  void push(const KEY_EVENT_RECORD& key);
  // The next complete press, or nothing: more records are needed.
  std::optional<KeyPress> next();

 private:
  int characterCode(const wchar_t* units, int count) const;

  UINT codePage_;
  wchar_t highSurrogate_ = 0;
  // A record that breaks off a surrogate pair completes both the broken
  // character and, if it is a key of its own, itself.
  std::deque<KeyPress> ready_;
};

// The console input mode of a key wait: single keys without echo, Ctrl-C as
// a signal, and keys as records rather than escape sequences.
DWORD keyWaitMode(DWORD saved);
