// EUC-JP, ISO-2022-JP and Shift_JIS.
#include "encoding/decoders.h"

namespace {

// `first` is the byte that stands for U+FF61: 0xA1 in EUC-JP and Shift_JIS, 0x21 in ISO-2022-JP.
// Callers check the range beforehand; its last byte, 0xDF or 0x5F, gives U+FF9F.
char32_t halfwidthKatakana(unsigned char byte, unsigned char first) {
  return char32_t{0xFF61} + byte - first;
}

}  // namespace

void decodeEucJp(std::string_view bytes, std::string& out) {
  unsigned char lead = 0;
  bool jis0212 = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    if (lead == 0x8E && inRange(byte, 0xA1, 0xDF)) {
      lead = 0;
      appendUtf8(out, halfwidthKatakana(byte, 0xA1));
      continue;
    }
    // 0x8F announces a three-byte character. Its second byte takes over as `lead`, and the flag
    // remembers which table the third byte is to use: 8F B0 A1 looks up 15 * 94 + 0 = 1410 in
    // JIS0212.
    if (lead == 0x8F && inRange(byte, 0xA1, 0xFE)) {
      jis0212 = true;
      lead = byte;
      continue;
    }
    if (lead != 0) {
      unsigned char first = lead;
      lead = 0;
      char32_t point = 0;
      // Fails for a `first` of 0x8E or 0x8F too, when a byte outside their ranges followed;
      // `point` then stays 0.
      if (inRange(first, 0xA1, 0xFE) && inRange(byte, 0xA1, 0xFE)) {
        std::size_t pointer = static_cast<std::size_t>(first - 0xA1) * 94 + (byte - 0xA1);
        if (jis0212) {
          point = pointer < JIS0212_SIZE ? JIS0212[pointer] : 0;
        } else {
          point = pointer < JIS0208_SIZE ? JIS0208[pointer] : 0;
        }
      }
      // Cleared after a failed character as well, or the next two-byte pair would be looked up in
      // JIS0212.
      jis0212 = false;
      endPair(out, point, byte, i);
      continue;
    }
    if (isAscii(byte)) {
      out.push_back(static_cast<char>(byte));
    } else if (byte == 0x8E || byte == 0x8F || inRange(byte, 0xA1, 0xFE)) {
      lead = byte;
    } else {
      out.push_back(UNMAPPED);
    }
  }
  if (lead != 0) out.push_back(UNMAPPED);
}

// The standard's states; `output` is the state text is read in, to which an
// escape that is not one returns.
void decodeIso2022Jp(std::string_view bytes, std::string& out) {
  // The first four states read text and are the ones an escape can choose; the other three are in
  // the middle of a character or an escape. `lead` serves both: it holds a character's first byte,
  // or the 0x24 or 0x28 after ESC.
  enum class State { ascii, roman, katakana, leadByte, trailByte, escapeStart, escape };
  State state = State::ascii;
  State output = State::ascii;
  unsigned char lead = 0;
  bool afterEscape = false;  // the standard's output flag
  constexpr unsigned char ESC = 0x1B;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    switch (state) {
      case State::ascii:
      case State::roman:
      case State::katakana:
      case State::leadByte:
        if (byte == ESC) {
          state = State::escapeStart;
          continue;
        }
        // Any byte but ESC counts as something between two escapes, even one that comes out as
        // "?".
        afterEscape = false;
        if (state == State::ascii && byte < 0x80 && byte != 0x0E && byte != 0x0F) {
          out.push_back(static_cast<char>(byte));
        } else if (state == State::roman && byte < 0x80 && byte != 0x0E && byte != 0x0F) {
          // The roman set differs from ASCII in two places: 0x5C is the yen sign and 0x7E the
          // overline.
          if (byte == 0x5C) {
            appendUtf8(out, 0xA5);
          } else if (byte == 0x7E) {
            appendUtf8(out, 0x203E);
          } else {
            out.push_back(static_cast<char>(byte));
          }
        } else if (state == State::katakana && inRange(byte, 0x21, 0x5F)) {
          appendUtf8(out, halfwidthKatakana(byte, 0x21));
        } else if (state == State::leadByte && inRange(byte, 0x21, 0x7E)) {
          lead = byte;
          state = State::trailByte;
        } else {
          out.push_back(UNMAPPED);
        }
        continue;
      case State::trailByte: {
        if (byte == ESC) {
          // The ESC is not lost with the broken character: it gets one "?" and the escape is still
          // followed.
          state = State::escapeStart;
          out.push_back(UNMAPPED);
          continue;
        }
        // Set before the lookup, so that an unmapped pair also leaves the decoder waiting for a
        // new lead byte.
        state = State::leadByte;
        char32_t point = 0;
        if (inRange(byte, 0x21, 0x7E)) {
          std::size_t pointer = static_cast<std::size_t>(lead - 0x21) * 94 + (byte - 0x21);
          point = pointer < JIS0208_SIZE ? JIS0208[pointer] : 0;
        }
        if (point == 0) {
          out.push_back(UNMAPPED);
        } else {
          appendUtf8(out, point);
        }
        continue;
      }
      case State::escapeStart:
        if (byte == 0x24 || byte == 0x28) {
          lead = byte;
          state = State::escape;
          continue;
        }
        // The "?" stands for the ESC alone: in ASCII, ESC 41 gives "?A".
        --i;  // read again in the state before the escape
        afterEscape = false;
        state = output;
        out.push_back(UNMAPPED);
        continue;
      case State::escape: {
        unsigned char first = lead;
        lead = 0;
        bool known = true;
        State next = State::ascii;
        if (first == 0x28 && byte == 0x42) {
          next = State::ascii;
        } else if (first == 0x28 && byte == 0x4A) {
          next = State::roman;
        } else if (first == 0x28 && byte == 0x49) {
          next = State::katakana;
        } else if (first == 0x24 && (byte == 0x40 || byte == 0x42)) {
          next = State::leadByte;
        } else {
          known = false;
        }
        if (known) {
          // `output` changes here and nowhere else, so a later escape that fails falls back to the
          // set chosen last.
          state = output = next;
          // Two escapes with nothing between them hide what the first chose.
          if (afterEscape) out.push_back(UNMAPPED);
          afterEscape = true;
          continue;
        }
        // With the loop's ++i this lands on the byte after ESC: in ASCII, ESC 28 41 gives "?(A".
        i -= 2;  // the escape's second byte and this one are read again
        afterEscape = false;
        state = output;
        out.push_back(UNMAPPED);
        continue;
      }
    }
  }
  // The end of the text in the middle of a character or an escape. A cut
  // escape's first byte is read again in the state before it.
  if (state == State::trailByte || state == State::escapeStart || state == State::escape) {
    out.push_back(UNMAPPED);
  }
  // `lead` is 0x24 or 0x28 here, so it is printable in ASCII and roman alike, and katakana takes
  // it as U+FF64 or U+FF68.
  if (state == State::escape) {
    if (output == State::katakana) {
      appendUtf8(out, halfwidthKatakana(lead, 0x21));
    } else if (output == State::leadByte) {
      out.push_back(UNMAPPED);  // a lead byte with nothing after it
    } else {
      out.push_back(static_cast<char>(lead));
    }
  }
}

void decodeShiftJis(std::string_view bytes, std::string& out) {
  unsigned char lead = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    if (lead != 0) {
      unsigned char first = lead;
      lead = 0;
      char32_t point = 0;
      if (inRange(byte, 0x40, 0x7E) || inRange(byte, 0x80, 0xFC)) {
        // Skips 0x7F, so that 0x7E gives 62, 0x80 gives 63 and 0xFC gives 187: 188 trails to a
        // lead.
        unsigned offset = byte < 0x7F ? 0x40 : 0x41;
        // Joins the two runs of lead bytes: 0x9F gives 30 and 0xE0 gives 31.
        unsigned leadOffset = first < 0xA0 ? 0x81 : 0xC1;
        std::size_t pointer = static_cast<std::size_t>(first - leadOffset) * 188 + (byte - offset);
        // These are the leads 0xF0 to 0xF9, which are computed rather than looked up: F0 40 is 47
        // * 188 = 8836 and gives U+E000, F9 FC is 10715 and gives U+E757.
        if (pointer >= 8836 && pointer <= 10715) {
          appendUtf8(out, static_cast<char32_t>(0xE000 - 8836 + pointer));  // private use
          continue;
        }
        point = pointer < JIS0208_SIZE ? JIS0208[pointer] : 0;
      }
      endPair(out, point, byte, i);
      continue;
    }
    if (isAscii(byte) || byte == 0x80) {
      // 0x80 stands for U+0080, which takes two bytes in UTF-8, so a plain push_back would not do.
      appendUtf8(out, byte);
    } else if (inRange(byte, 0xA1, 0xDF)) {
      appendUtf8(out, halfwidthKatakana(byte, 0xA1));
    } else if (inRange(byte, 0x81, 0x9F) || inRange(byte, 0xE0, 0xFC)) {
      lead = byte;
    } else {
      out.push_back(UNMAPPED);
    }
  }
  // A lead byte at the very end never met its trail byte and becomes one "?".
  if (lead != 0) out.push_back(UNMAPPED);
}
