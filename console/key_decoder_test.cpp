/*
 * Feeds byte strings to KeyDecoder and compares the presses that come out, both code and scan
 * code. Most cases are rows of a table run through decode(), which plays the part of the caller:
 * push a byte, take what is complete, flush after a pause. Two further tests drive the decoder by
 * hand, to see its state between bytes and its queue when nothing is taken in between.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pushes each chunk byte by byte, taking the presses as they complete, and
// lets the escape timeout pass after it.
std::vector<KeyPress> decode(const std::vector<std::string>& chunks) {
  // One decoder serves all chunks, so state left over from one chunk would show up in the next.
  KeyDecoder decoder;
  std::vector<KeyPress> keys;
  auto take = [&] {
    while (auto key = decoder.next()) keys.push_back(*key);
  };
  for (const std::string& chunk : chunks) {
    for (char c : chunk) {
      decoder.push(static_cast<unsigned char>(c));
      take();
    }
    // This is what makes {"\x1b", "C"} two presses, 27 and C, where the same bytes in one chunk
    // would be a single unknown sequence.
    decoder.flush();
    take();
  }
  return keys;
}

// The split into chunks is part of the input: each boundary stands for a pause.
struct DecodeCase {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<KeyPress> keys;
};

// Names the case in test output, rather than dumping its bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) {
  *out << c.name;
}

// A key written with one number keeps the default scan code of -1, so {'c'} also demands that
// there is no second code. Some literals are split in two because a following c or C would be read
// as part of the hex escape. The overlong case sends more than the decoder stores and expects the
// c after it to be a press of its own.
const DecodeCase DECODE_CASES[] = {
    {"plainLetters", {"cC "}, {{'c'}, {'C'}, {' '}}},
    {"enterAndControl", {"\r\x01\x7f"}, {{13}, {1}, {127}}},
    {"up", {"\x1b[A"}, {{224, 72}}},
    {"down", {"\x1b[B"}, {{224, 80}}},
    {"rightIsNotC", {"\x1b[C"}, {{224, 77}}},
    {"left", {"\x1b[D"}, {{224, 75}}},
    {"applicationCursor", {"\x1bOA\x1bOC"}, {{224, 72}, {224, 77}}},
    {"homeEndForms",
     {"\x1b[H\x1b[F\x1b[1~\x1b[4~\x1bOH\x1b[7~\x1b[8~"},
     {{224, 71}, {224, 79}, {224, 71}, {224, 79}, {224, 71}, {224, 71}, {224, 79}}},
    {"editingKeys", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, {{224, 82}, {224, 83}, {224, 73}, {224, 81}}},
    {"f1ToF4", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {{0, 59}, {0, 60}, {0, 61}, {0, 62}}},
    {"f1ToF4Csi", {"\x1b[11~\x1b[14~"}, {{0, 59}, {0, 62}}},
    {"linuxConsoleFunctionKeys", {"\x1b[[A\x1b[[E"}, {{0, 59}, {0, 63}}},
    {"f5ToF10",
     {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"},
     {{0, 63}, {0, 64}, {0, 65}, {0, 66}, {0, 67}, {0, 68}}},
    {"f11F12", {"\x1b[23~\x1b[24~"}, {{224, 133}, {224, 134}}},
    {"modifiersIgnored",
     {"\x1b[1;5C\x1b[3;2~\x1b[1;2P\x1b[1;5S"},
     {{224, 77}, {224, 83}, {0, 59}, {0, 62}}},
    {"unknownSequenceConsumedWhole", {"\x1b[99;99;99z", "x"}, {{224, 0}, {'x'}}},
    {"shiftTabUnknown", {"\x1b[Z"}, {{224, 0}}},
    {"altLetter", {"\x1bx"}, {{224, 0}}},
    {"loneEscape", {"\x1b"}, {{27}}},
    {"escapeThenLetterLater", {"\x1b", "C"}, {{27}, {'C'}}},
    {"openCsiTimesOut", {"\x1b["}, {{224, 0}}},
    {"overlongSequence", {"\x1b[" + std::string(100, '1') + "~c"}, {{224, 0}, {'c'}}},
    {"utf8TwoBytes",
     {"\xc3\xa9"
      "c"},
     {{0xc3}, {'c'}}},
    {"utf8FourBytes", {"\xf0\x9f\x98\x80"}, {{0xf0}}},
    // Lowest and highest lead bytes of each length: pound, U+07FF, Devanagari
    // ka, Georgian an, U+FFFD, U+10FFFF; each character is one press.
    {"utf8LeadByteBounds",
     {"\xc2\xa3\xdf\xbf\xe0\xa4\x95\xe1\x83\x90\xef\xbf\xbd\xf4\x8f\xbf\xbf"},
     {{0xc2}, {0xdf}, {0xe0}, {0xe1}, {0xef}, {0xf4}}},
    // Bytes that never lead a character are presses of their own.
    {"notLeadBytes", {"\xc0\xc1\xf5\xff"}, {{0xc0}, {0xc1}, {0xf5}, {0xff}}},
    {"utf8BrokenByLetter",
     {"\xe2\x82"
      "C"},
     {{0xe2}, {'C'}}},
    {"utf8BrokenByEscape", {"\xc3\x1b[A"}, {{0xc3}, {224, 72}}},
    {"utf8TimesOut", {"\xe2", "x"}, {{0xe2}, {'x'}}},
    {"strayContinuationByte", {"\x80"}, {{0x80}}},
};

class Decoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, GivesOnePressPerKey) {
  EXPECT_EQ(decode(GetParam().chunks), GetParam().keys);
}

// The row's name becomes part of the test's name, so names must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, Decoding, testing::ValuesIn(DECODE_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Decoding, WaitsForTheRestOfASequence) {
  KeyDecoder decoder;
  decoder.push(0x1b);
  // A single ESC gives no press yet: it may still turn out to be the start of a sequence.
  EXPECT_FALSE(decoder.next());
  EXPECT_TRUE(decoder.inSequence());
  decoder.push('[');
  EXPECT_FALSE(decoder.next());
  EXPECT_TRUE(decoder.inSequence());
  decoder.push('C');
  EXPECT_EQ(decoder.next(), (KeyPress{224, 77}));
  EXPECT_FALSE(decoder.inSequence());
  // A pause after a complete key must not add a press.
  decoder.flush();
  EXPECT_FALSE(decoder.next());
}

TEST(Decoding, PressesPushedTogetherComeOutInOrder) {
  KeyDecoder decoder;
  // Nothing is taken during the pushes, so the presses have to wait in the queue. The final c3
  // opens a two-byte character that is left unfinished.
  for (char c : std::string("a\x1b[Bb\xc3")) decoder.push(static_cast<unsigned char>(c));
  decoder.push('c');  // breaks off the character: two presses at once
  std::vector<KeyPress> keys;
  while (auto key = decoder.next()) keys.push_back(*key);
  // ESC [ B is the single press 224, 80, and the broken character's c3 comes before the c that
  // broke it.
  EXPECT_EQ(keys, (std::vector<KeyPress>{{'a'}, {224, 80}, {'b'}, {0xc3}, {'c'}}));
}

}  // namespace
