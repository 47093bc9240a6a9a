#include "console/key_decoder.h"

#include <string_view>

namespace {

constexpr int ESC = 27;
constexpr int EXTENDED = 224;
constexpr int FUNCTION = 0;
constexpr std::size_t LONGEST_SEQUENCE = 16;

struct KnownSequence {
  std::string_view bytes;
  KeyPress key;
};

// One line per sequence, modifiers already removed.
constexpr KnownSequence KNOWN_SEQUENCES[] = {
    {"\x1b[A", {EXTENDED, 72}},
    {"\x1bOA", {EXTENDED, 72}},
    {"\x1b[B", {EXTENDED, 80}},
    {"\x1bOB", {EXTENDED, 80}},
    {"\x1b[C", {EXTENDED, 77}},
    {"\x1bOC", {EXTENDED, 77}},
    {"\x1b[D", {EXTENDED, 75}},
    {"\x1bOD", {EXTENDED, 75}},
    {"\x1b[H", {EXTENDED, 71}},
    {"\x1bOH", {EXTENDED, 71}},
    {"\x1b[1~", {EXTENDED, 71}},
    {"\x1b[7~", {EXTENDED, 71}},
    {"\x1b[F", {EXTENDED, 79}},
    {"\x1bOF", {EXTENDED, 79}},
    {"\x1b[4~", {EXTENDED, 79}},
    {"\x1b[8~", {EXTENDED, 79}},
    {"\x1b[2~", {EXTENDED, 82}},
    {"\x1b[3~", {EXTENDED, 83}},
    {"\x1b[5~", {EXTENDED, 73}},
    {"\x1b[6~", {EXTENDED, 81}},
    {"\x1bOP", {FUNCTION, 59}},
    {"\x1bOQ", {FUNCTION, 60}},
    {"\x1bOR", {FUNCTION, 61}},
    {"\x1bOS", {FUNCTION, 62}},
    {"\x1b[11~", {FUNCTION, 59}},
    {"\x1b[12~", {FUNCTION, 60}},
    {"\x1b[13~", {FUNCTION, 61}},
    {"\x1b[14~", {FUNCTION, 62}},
    {"\x1b[[A", {FUNCTION, 59}},
    {"\x1b[[B", {FUNCTION, 60}},
    {"\x1b[[C", {FUNCTION, 61}},
    {"\x1b[[D", {FUNCTION, 62}},
    {"\x1b[[E", {FUNCTION, 63}},
    {"\x1b[15~", {FUNCTION, 63}},
    {"\x1b[17~", {FUNCTION, 64}},
    {"\x1b[18~", {FUNCTION, 65}},
    {"\x1b[19~", {FUNCTION, 66}},
    {"\x1b[20~", {FUNCTION, 67}},
    {"\x1b[21~", {FUNCTION, 68}},
    {"\x1b[23~", {EXTENDED, 133}},
    {"\x1b[24~", {EXTENDED, 134}},
    // The VT100's F5-F10, on its keypad.
    {"\x1bOt", {FUNCTION, 63}},
    {"\x1bOu", {FUNCTION, 64}},
    {"\x1bOv", {FUNCTION, 65}},
    {"\x1bOl", {FUNCTION, 66}},
    {"\x1bOw", {FUNCTION, 67}},
    {"\x1bOx", {FUNCTION, 68}},
    // The BSD consoles' and SCO's F1-F12 and editing keys.
    {"\x1b[M", {FUNCTION, 59}},
    {"\x1b[N", {FUNCTION, 60}},
    {"\x1b[O", {FUNCTION, 61}},
    {"\x1b[P", {FUNCTION, 62}},
    {"\x1b[Q", {FUNCTION, 63}},
    {"\x1b[R", {FUNCTION, 64}},
    {"\x1b[S", {FUNCTION, 65}},
    {"\x1b[T", {FUNCTION, 66}},
    {"\x1b[U", {FUNCTION, 67}},
    {"\x1b[V", {FUNCTION, 68}},
    {"\x1b[W", {EXTENDED, 133}},
    {"\x1b[X", {EXTENDED, 134}},
    {"\x1b[I", {EXTENDED, 73}},
    {"\x1b[G", {EXTENDED, 81}},
    {"\x1b[L", {EXTENDED, 82}},
    // Sun's function and editing keys.
    {"\x1b[224z", {FUNCTION, 59}},
    {"\x1b[225z", {FUNCTION, 60}},
    {"\x1b[226z", {FUNCTION, 61}},
    {"\x1b[227z", {FUNCTION, 62}},
    {"\x1b[228z", {FUNCTION, 63}},
    {"\x1b[229z", {FUNCTION, 64}},
    {"\x1b[230z", {FUNCTION, 65}},
    {"\x1b[231z", {FUNCTION, 66}},
    {"\x1b[232z", {FUNCTION, 67}},
    {"\x1b[233z", {FUNCTION, 68}},
    {"\x1b[234z", {EXTENDED, 133}},
    {"\x1b[235z", {EXTENDED, 134}},
    {"\x1b[214z", {EXTENDED, 71}},
    {"\x1b[220z", {EXTENDED, 79}},
    {"\x1b[216z", {EXTENDED, 73}},
    {"\x1b[222z", {EXTENDED, 81}},
    {"\x1b[247z", {EXTENDED, 82}},
    // aixterm's function and editing keys.
    {"\x1b[001q", {FUNCTION, 59}},
    {"\x1b[002q", {FUNCTION, 60}},
    {"\x1b[003q", {FUNCTION, 61}},
    {"\x1b[004q", {FUNCTION, 62}},
    {"\x1b[005q", {FUNCTION, 63}},
    {"\x1b[006q", {FUNCTION, 64}},
    {"\x1b[007q", {FUNCTION, 65}},
    {"\x1b[008q", {FUNCTION, 66}},
    {"\x1b[009q", {FUNCTION, 67}},
    {"\x1b[010q", {FUNCTION, 68}},
    {"\x1b[011q", {EXTENDED, 133}},
    {"\x1b[012q", {EXTENDED, 134}},
    {"\x1b[146q", {EXTENDED, 79}},
    {"\x1b[139q", {EXTENDED, 82}},
    {"\x1b[150q", {EXTENDED, 73}},
    {"\x1b[154q", {EXTENDED, 81}},
    // The Mach console's F5-F10, Insert and End.
    {"\x1bOT", {FUNCTION, 63}},
    {"\x1bOU", {FUNCTION, 64}},
    {"\x1bOV", {FUNCTION, 65}},
    {"\x1bOW", {FUNCTION, 66}},
    {"\x1bOX", {FUNCTION, 67}},
    {"\x1bOY", {FUNCTION, 68}},
    {"\x1b[@", {EXTENDED, 82}},
    {"\x1b[Y", {EXTENDED, 79}},
};

bool isCsiParameter(unsigned char byte) {
  return byte >= 0x20 && byte <= 0x3f;
}
bool isContinuation(unsigned char byte) {
  return byte >= 0x80 && byte <= 0xbf;
}

// CSI 1;5C -> CSI C and CSI 3;2~ -> CSI 3~: the modifier does not change the
// key. A modified F1-F4 (CSI 1;2P) is the key that SS3 P is unmodified.
std::string withoutModifier(const std::string& sequence) {
  auto semicolon = sequence.find(';');
  if (sequence.size() < 3 || sequence[1] != '[' || semicolon == std::string::npos) {
    return sequence;
  }
  std::string first = sequence.substr(2, semicolon - 2);
  char final = sequence.back();
  if (first == "1" && final >= 'P' && final <= 'S') return std::string("\x1bO") + final;
  if (first == "1" && final != '~') first.clear();
  return "\x1b[" + first + final;
}

KeyPress lookUp(const std::string& sequence) {
  std::string plain = withoutModifier(sequence);
  for (const auto& known : KNOWN_SEQUENCES) {
    if (known.bytes == plain) return known.key;
  }
  return {EXTENDED, 0};
}

}  // namespace

void KeyDecoder::give(KeyPress key) {
  ready_.push_back(key);
}

void KeyDecoder::finishSequence() {
  give(lookUp(sequence_));
  sequence_.clear();
  state_ = State::ground;
}

void KeyDecoder::startKey(unsigned char byte) {
  if (byte == ESC) {
    state_ = State::escape;
    sequence_.assign(1, static_cast<char>(byte));
    return;
  }
  int left = byte >= 0xc2 && byte <= 0xdf   ? 1
             : byte >= 0xe0 && byte <= 0xef ? 2
             : byte >= 0xf0 && byte <= 0xf4 ? 3
                                            : 0;
  if (left > 0) {
    state_ = State::utf8;
    utf8Lead_ = byte;
    utf8Left_ = left;
    return;
  }
  give(KeyPress{byte});
}

void KeyDecoder::push(unsigned char byte) {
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
      if (byte == '[' && sequence_.size() == 3) {
        state_ = State::linuxFunction;
      } else if (!isCsiParameter(byte)) {
        finishSequence();
      }
      return;
    case State::ss3:
    case State::linuxFunction:
      finishSequence();
      return;
    case State::utf8:
      if (isContinuation(byte)) {
        if (--utf8Left_ > 0) return;
        state_ = State::ground;
        give(KeyPress{utf8Lead_});
        return;
      }
      // A broken character: its lead byte was the press, this byte starts the next.
      state_ = State::ground;
      give(KeyPress{utf8Lead_});
      startKey(byte);
      return;
  }
}

void KeyDecoder::flush() {
  switch (state_) {
    case State::ground:
      return;
    case State::escape:
      sequence_.clear();
      state_ = State::ground;
      give(KeyPress{ESC});
      return;
    case State::utf8:
      state_ = State::ground;
      give(KeyPress{utf8Lead_});
      return;
    default:
      finishSequence();
      return;
  }
}

std::optional<KeyPress> KeyDecoder::next() {
  if (ready_.empty()) return std::nullopt;
  KeyPress key = ready_.front();
  ready_.pop_front();
  return key;
}
