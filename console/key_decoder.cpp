/*
 * Runs a small state machine over the terminal's bytes, with one state per kind of open sequence.
 * An escape sequence is gathered in sequence_ until its last byte, stripped of its modifier and
 * looked up in a table; a UTF-8 character is only counted through to its end. Finished presses
 * queue in ready_, from which next() takes them. The caller decides when a pause is long enough
 * and calls flush(), since bytes alone cannot tell a lone ESC from the start of a sequence.
 */
#include "console/key_decoder.h"

#include <string_view>

#include "console/utf8.h"

namespace {

constexpr int ESC = 27;
// Limits what is stored, not what is consumed: the bytes of a longer sequence are still read up to
// its end, but no longer kept. What was kept then matches no table entry.
constexpr std::size_t LONGEST_SEQUENCE = 16;

// The view does not own its bytes; the table below fills it from string literals, which live as
// long as the program.
struct KnownSequence {
  std::string_view bytes;
  KeyPress key;
};

// One line per sequence, modifiers already removed. The scan codes are a PC
// keyboard's: Up 72, Down 80, Right 77, Left 75, Home 71, End 79, Insert 82,
// Delete 83, Page Up 73, Page Down 81, F1-F10 59-68, F11 133, F12 134.
constexpr KnownSequence KNOWN_SEQUENCES[] = {
    // xterm and its kin, rxvt, the VT220: cursor and editing keys.
    {"\x1b[A", {KeyPress::EXTENDED, 72}},
    {"\x1bOA", {KeyPress::EXTENDED, 72}},
    {"\x1b[B", {KeyPress::EXTENDED, 80}},
    {"\x1bOB", {KeyPress::EXTENDED, 80}},
    {"\x1b[C", {KeyPress::EXTENDED, 77}},
    {"\x1bOC", {KeyPress::EXTENDED, 77}},
    {"\x1b[D", {KeyPress::EXTENDED, 75}},
    {"\x1bOD", {KeyPress::EXTENDED, 75}},
    {"\x1b[H", {KeyPress::EXTENDED, 71}},
    {"\x1bOH", {KeyPress::EXTENDED, 71}},
    {"\x1b[1~", {KeyPress::EXTENDED, 71}},
    {"\x1b[7~", {KeyPress::EXTENDED, 71}},
    {"\x1b[F", {KeyPress::EXTENDED, 79}},
    {"\x1bOF", {KeyPress::EXTENDED, 79}},
    {"\x1b[4~", {KeyPress::EXTENDED, 79}},
    {"\x1b[8~", {KeyPress::EXTENDED, 79}},
    {"\x1b[2~", {KeyPress::EXTENDED, 82}},
    {"\x1b[3~", {KeyPress::EXTENDED, 83}},
    {"\x1b[5~", {KeyPress::EXTENDED, 73}},
    {"\x1b[6~", {KeyPress::EXTENDED, 81}},
    // F1-F4, then the Linux console's F1-F5.
    {"\x1bOP", {KeyPress::FUNCTION, 59}},
    {"\x1bOQ", {KeyPress::FUNCTION, 60}},
    {"\x1bOR", {KeyPress::FUNCTION, 61}},
    {"\x1bOS", {KeyPress::FUNCTION, 62}},
    {"\x1b[11~", {KeyPress::FUNCTION, 59}},
    {"\x1b[12~", {KeyPress::FUNCTION, 60}},
    {"\x1b[13~", {KeyPress::FUNCTION, 61}},
    {"\x1b[14~", {KeyPress::FUNCTION, 62}},
    {"\x1b[[A", {KeyPress::FUNCTION, 59}},
    {"\x1b[[B", {KeyPress::FUNCTION, 60}},
    {"\x1b[[C", {KeyPress::FUNCTION, 61}},
    {"\x1b[[D", {KeyPress::FUNCTION, 62}},
    {"\x1b[[E", {KeyPress::FUNCTION, 63}},
    // F5-F12.
    {"\x1b[15~", {KeyPress::FUNCTION, 63}},
    {"\x1b[17~", {KeyPress::FUNCTION, 64}},
    {"\x1b[18~", {KeyPress::FUNCTION, 65}},
    {"\x1b[19~", {KeyPress::FUNCTION, 66}},
    {"\x1b[20~", {KeyPress::FUNCTION, 67}},
    {"\x1b[21~", {KeyPress::FUNCTION, 68}},
    {"\x1b[23~", {KeyPress::EXTENDED, 133}},
    {"\x1b[24~", {KeyPress::EXTENDED, 134}},
    // The VT100's F5-F10, on its keypad.
    {"\x1bOt", {KeyPress::FUNCTION, 63}},
    {"\x1bOu", {KeyPress::FUNCTION, 64}},
    {"\x1bOv", {KeyPress::FUNCTION, 65}},
    {"\x1bOl", {KeyPress::FUNCTION, 66}},
    {"\x1bOw", {KeyPress::FUNCTION, 67}},
    {"\x1bOx", {KeyPress::FUNCTION, 68}},
    // The BSD consoles' and SCO's F1-F12 and editing keys.
    {"\x1b[M", {KeyPress::FUNCTION, 59}},
    {"\x1b[N", {KeyPress::FUNCTION, 60}},
    {"\x1b[O", {KeyPress::FUNCTION, 61}},
    {"\x1b[P", {KeyPress::FUNCTION, 62}},
    {"\x1b[Q", {KeyPress::FUNCTION, 63}},
    {"\x1b[R", {KeyPress::FUNCTION, 64}},
    {"\x1b[S", {KeyPress::FUNCTION, 65}},
    {"\x1b[T", {KeyPress::FUNCTION, 66}},
    {"\x1b[U", {KeyPress::FUNCTION, 67}},
    {"\x1b[V", {KeyPress::FUNCTION, 68}},
    {"\x1b[W", {KeyPress::EXTENDED, 133}},
    {"\x1b[X", {KeyPress::EXTENDED, 134}},
    {"\x1b[I", {KeyPress::EXTENDED, 73}},
    {"\x1b[G", {KeyPress::EXTENDED, 81}},
    {"\x1b[L", {KeyPress::EXTENDED, 82}},
    // Sun's function and editing keys.
    {"\x1b[224z", {KeyPress::FUNCTION, 59}},
    {"\x1b[225z", {KeyPress::FUNCTION, 60}},
    {"\x1b[226z", {KeyPress::FUNCTION, 61}},
    {"\x1b[227z", {KeyPress::FUNCTION, 62}},
    {"\x1b[228z", {KeyPress::FUNCTION, 63}},
    {"\x1b[229z", {KeyPress::FUNCTION, 64}},
    {"\x1b[230z", {KeyPress::FUNCTION, 65}},
    {"\x1b[231z", {KeyPress::FUNCTION, 66}},
    {"\x1b[232z", {KeyPress::FUNCTION, 67}},
    {"\x1b[233z", {KeyPress::FUNCTION, 68}},
    {"\x1b[234z", {KeyPress::EXTENDED, 133}},
    {"\x1b[235z", {KeyPress::EXTENDED, 134}},
    {"\x1b[214z", {KeyPress::EXTENDED, 71}},
    {"\x1b[220z", {KeyPress::EXTENDED, 79}},
    {"\x1b[216z", {KeyPress::EXTENDED, 73}},
    {"\x1b[222z", {KeyPress::EXTENDED, 81}},
    {"\x1b[247z", {KeyPress::EXTENDED, 82}},
    // aixterm's function and editing keys.
    {"\x1b[001q", {KeyPress::FUNCTION, 59}},
    {"\x1b[002q", {KeyPress::FUNCTION, 60}},
    {"\x1b[003q", {KeyPress::FUNCTION, 61}},
    {"\x1b[004q", {KeyPress::FUNCTION, 62}},
    {"\x1b[005q", {KeyPress::FUNCTION, 63}},
    {"\x1b[006q", {KeyPress::FUNCTION, 64}},
    {"\x1b[007q", {KeyPress::FUNCTION, 65}},
    {"\x1b[008q", {KeyPress::FUNCTION, 66}},
    {"\x1b[009q", {KeyPress::FUNCTION, 67}},
    {"\x1b[010q", {KeyPress::FUNCTION, 68}},
    {"\x1b[011q", {KeyPress::EXTENDED, 133}},
    {"\x1b[012q", {KeyPress::EXTENDED, 134}},
    {"\x1b[146q", {KeyPress::EXTENDED, 79}},
    {"\x1b[139q", {KeyPress::EXTENDED, 82}},
    {"\x1b[150q", {KeyPress::EXTENDED, 73}},
    {"\x1b[154q", {KeyPress::EXTENDED, 81}},
    // The Mach console's F5-F10, Insert and End.
    {"\x1bOT", {KeyPress::FUNCTION, 63}},
    {"\x1bOU", {KeyPress::FUNCTION, 64}},
    {"\x1bOV", {KeyPress::FUNCTION, 65}},
    {"\x1bOW", {KeyPress::FUNCTION, 66}},
    {"\x1bOX", {KeyPress::FUNCTION, 67}},
    {"\x1bOY", {KeyPress::FUNCTION, 68}},
    {"\x1b[@", {KeyPress::EXTENDED, 82}},
    {"\x1b[Y", {KeyPress::EXTENDED, 79}},
};

// Covers digits, the semicolon and the other bytes that may stand between CSI and the final byte.
// The first byte outside this range ends the sequence.
bool isCsiParameter(unsigned char byte) {
  return byte >= 0x20 && byte <= 0x3f;
}

// CSI 1;5C -> CSI C and CSI 3;2~ -> CSI 3~: the modifier does not change the
// key. A modified F1-F4 (CSI 1;2P) is the key that SS3 P is unmodified.
std::string withoutModifier(const std::string& sequence) {
  auto semicolon = sequence.find(';');
  // SS3 sequences and those without a parameter list are looked up as they came. Past this check
  // the semicolon is at index 2 or later, so the subtraction below cannot wrap.
  if (sequence.size() < 3 || sequence[1] != '[' || semicolon == std::string::npos) {
    return sequence;
  }
  std::string first = sequence.substr(2, semicolon - 2);
  char final = sequence.back();
  // This must give the SS3 form: CSI P is in the table too, as the BSD consoles' F4, so merely
  // dropping the parameters of CSI 1;2P would turn F1 into F4.
  if (first == "1" && final >= 'P' && final <= 'S') return std::string("\x1bO") + final;
  // Before a letter the 1 is only a placeholder for the modifier's position, so CSI 1;5C becomes
  // CSI C. Before a tilde it names the key (CSI 1~ is Home) and has to stay.
  if (first == "1" && final != '~') first.clear();
  return "\x1b[" + first + final;
}

// Compares whole sequences, so a cut-off CSI 1 does not pass for CSI 1~. What matches nothing
// still yields one press, 224 then 0.
KeyPress lookUp(const std::string& sequence) {
  std::string plain = withoutModifier(sequence);
  for (const auto& known : KNOWN_SEQUENCES) {
    if (known.bytes == plain) return known.key;
  }
  return {KeyPress::EXTENDED, 0};
}

}  // namespace

void KeyDecoder::give(KeyPress key) {
  ready_.push_back(key);
}

// Closes any open escape sequence, known or not, with exactly one press. The lookup comes first
// because it reads the bytes that are cleared next.
void KeyDecoder::finishSequence() {
  give(lookUp(sequence_));
  sequence_.clear();
  state_ = State::ground;
}

// Handles a byte that begins a key, and is called with state_ at ground. It either opens a
// sequence and gives nothing yet, or gives the byte as a press.
void KeyDecoder::startKey(unsigned char byte) {
  if (byte == ESC) {
    state_ = State::escape;
    sequence_.assign(1, static_cast<char>(byte));
    return;
  }
  std::size_t length = utf8LengthFromLead(byte);
  if (length > 1) {
    state_ = State::utf8;
    utf8Lead_ = byte;
    // Continuation bytes still to come: lead byte f0 starts a four-byte character, so 3.
    utf8Left_ = static_cast<int>(length) - 1;
    return;
  }
  give(KeyPress{byte});
}

void KeyDecoder::push(unsigned char byte) {
  // Tests the state as it was before this byte. A starting ESC is stored by startKey instead, and
  // UTF-8 bytes are not stored, as only the lead byte is reported.
  if (sequence_.size() < LONGEST_SEQUENCE && state_ != State::utf8 && state_ != State::ground) {
    sequence_.push_back(static_cast<char>(byte));
  }
  switch (state_) {
    case State::ground:
      startKey(byte);
      return;
    case State::escape:
      if (byte == '[') {
        state_ = State::csi;
      } else if (byte == 'O') {
        state_ = State::ss3;
      } else {
        finishSequence();  // ESC and any byte: Alt with a key
      }
      return;
    case State::csi:
      // The byte is already stored, so a size of 3 means ESC [ [ with nothing between the
      // brackets. A later bracket is a final byte like any other.
      if (byte == '[' && sequence_.size() == 3) {
        state_ = State::linuxFunction;
      } else if (!isCsiParameter(byte)) {
        // CSI 99;99;99z stays open up to the z, so none of its digits leaks out as a press.
        finishSequence();
      }
      return;
    case State::ss3:
    case State::linuxFunction:
      // Both states need exactly one more byte: the P of ESC O P, or the A of ESC [ [ A.
      finishSequence();
      return;
    case State::utf8:
      if (isUtf8Continuation(byte)) {
        // For e2 82 ac the count goes from 2 to 1 at 82, then to 0 at ac, which completes the
        // press e2.
        if (--utf8Left_ > 0) return;
        state_ = State::ground;
        give(KeyPress{utf8Lead_});
        return;
      }
      // A broken character: its lead byte was the press, this byte starts the next.
      state_ = State::ground;
      // Queued before the new byte is handled, to keep the order of typing. The state is reset
      // before startKey, not after it, because startKey may open a sequence of its own: c3
      // followed by ESC [ A gives c3, then Up.
      give(KeyPress{utf8Lead_});
      startKey(byte);
      return;
  }
}

// Leaves the decoder at ground from every state, and does nothing if no sequence is open.
void KeyDecoder::flush() {
  switch (state_) {
    case State::ground:
      return;
    case State::escape:
      sequence_.clear();
      state_ = State::ground;
      // Given directly, since looking up a single ESC would yield the code for an unknown
      // sequence.
      give(KeyPress{ESC});
      return;
    case State::utf8:
      state_ = State::ground;
      give(KeyPress{utf8Lead_});
      return;
    default:
      // An unfinished CSI, SS3 or Linux function sequence matches no table entry, so it ends as
      // 224 then 0.
      finishSequence();
      return;
  }
}

// Hands out presses oldest first, one per call; a caller loops until nothing is returned, as one
// byte can complete two presses.
std::optional<KeyPress> KeyDecoder::next() {
  if (ready_.empty()) return std::nullopt;
  KeyPress key = ready_.front();
  ready_.pop_front();
  return key;
}
