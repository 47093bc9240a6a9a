/*
 * Checks how key records become presses by building records by hand, so no console is needed. Each
 * record goes through pressesOf into a KeyRecordDecoder, and the resulting presses are compared
 * with the expected codes in order. The cases run from single keys to sequences where the decoder
 * must remember something between records, such as half a surrogate pair. The last test covers
 * keyWaitMode, which works on plain flag values and shares no state with the decoder.
 */
#include "console/key_record_win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The two code pages disagree on purpose: é is 130 in 437 but 0xE9 in 1252, and only 1252 has the
// euro sign.
constexpr UINT US_OEM = 437;
constexpr UINT WESTERN = 1252;

// The character is given as the console would report it for that key and state, so Ctrl+A passes
// 1, not 'a', and a key that types nothing passes 0.
KEY_EVENT_RECORD down(WORD virtualKey, WORD scan, wchar_t character, DWORD state = 0) {
  KEY_EVENT_RECORD key{};
  key.bKeyDown = TRUE;
  key.wRepeatCount = 1;
  key.wVirtualKeyCode = virtualKey;
  key.wVirtualScanCode = scan;
  key.uChar.UnicodeChar = character;
  key.dwControlKeyState = state;
  return key;
}

// Works on a copy and keeps the character, which matters for Alt: push takes a release as a press
// only when it is VK_MENU with a nonzero character.
KEY_EVENT_RECORD up(KEY_EVENT_RECORD key) {
  key.bKeyDown = FALSE;
  return key;
}

// Drains the decoder after every record, since one record can complete two presses. The decoder is
// new for each call, so a half character never leaks into the next check, and one still waiting at
// the end does not show in the result.
std::vector<KeyPress> pressesOf(const std::vector<KEY_EVENT_RECORD>& records,
                                UINT codePage = US_OEM) {
  KeyRecordDecoder decoder(codePage);
  std::vector<KeyPress> presses;
  for (const auto& record : records) {
    decoder.push(record);
    while (auto press = decoder.next()) presses.push_back(*press);
  }
  return presses;
}

struct KeyCase {
  std::string name;
  KEY_EVENT_RECORD record;
  KeyPress press;
};

TEST(KeyRecordDecoder, EachKeyGivesItsCodeOrTwoPartCode) {
  const std::vector<KeyCase> cases = {
      {"c", down('C', 46, L'c'), KeyPress{'c'}},
      {"Shift+C", down('C', 46, L'C', SHIFT_PRESSED), KeyPress{'C'}},
      {"Enter", down(VK_RETURN, 28, L'\r'), KeyPress{13}},
      {"Escape", down(VK_ESCAPE, 1, 27), KeyPress{27}},
      {"Ctrl+A", down('A', 30, 1, LEFT_CTRL_PRESSED), KeyPress{1}},
      {"e acute in 437", down(0, 0, L'\u00e9'), KeyPress{130}},
      {"Alt+C", down('C', 46, L'c', LEFT_ALT_PRESSED), KeyPress{0, 46}},
      {"right Alt alone is Alt: Alt+C", down('C', 46, L'c', RIGHT_ALT_PRESSED), KeyPress{0, 46}},
      {"Alt+Shift+C", down('C', 46, L'C', LEFT_ALT_PRESSED | SHIFT_PRESSED), KeyPress{0, 46}},
      {"Alt+C without a character", down('C', 46, 0, LEFT_ALT_PRESSED), KeyPress{0, 46}},
      {"Alt+Q", down('Q', 16, L'q', LEFT_ALT_PRESSED), KeyPress{0, 16}},
      {"Alt+1", down('1', 2, L'1', LEFT_ALT_PRESSED), KeyPress{0, 120}},
      {"Alt+0", down('0', 11, L'0', LEFT_ALT_PRESSED), KeyPress{0, 129}},
      {"AltGr+Q on a German layout", down('Q', 16, L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED),
       KeyPress{'@'}},
      {"Ctrl+Alt+Q standing in for AltGr",
       down('Q', 16, L'@', LEFT_ALT_PRESSED | LEFT_CTRL_PRESSED), KeyPress{'@'}},
      {"AltGr+7 on a German layout", down('7', 8, L'{', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED),
       KeyPress{'{'}},
      {"Ctrl+Alt+C with no character there", down('C', 46, 0, LEFT_ALT_PRESSED | LEFT_CTRL_PRESSED),
       KeyPress{0, 46}},
      {"Alt+minus keeps its character", down(VK_OEM_MINUS, 12, L'-', LEFT_ALT_PRESSED),
       KeyPress{'-'}},
      {"F1", down(VK_F1, 59, 0), KeyPress{0, 59}},
      {"F2", down(VK_F2, 60, 0), KeyPress{0, 60}},
      {"F3", down(VK_F3, 61, 0), KeyPress{0, 61}},
      {"F4", down(VK_F4, 62, 0), KeyPress{0, 62}},
      {"F5", down(VK_F5, 63, 0), KeyPress{0, 63}},
      {"F6", down(VK_F6, 64, 0), KeyPress{0, 64}},
      {"F7", down(VK_F7, 65, 0), KeyPress{0, 65}},
      {"F8", down(VK_F8, 66, 0), KeyPress{0, 66}},
      {"F9", down(VK_F9, 67, 0), KeyPress{0, 67}},
      {"F10", down(VK_F10, 68, 0), KeyPress{0, 68}},
      {"F11", down(VK_F11, 87, 0), KeyPress{224, 133}},
      {"F12", down(VK_F12, 88, 0), KeyPress{224, 134}},
      {"grey Up", down(VK_UP, 72, 0, ENHANCED_KEY), KeyPress{224, 72}},
      {"grey Down", down(VK_DOWN, 80, 0, ENHANCED_KEY), KeyPress{224, 80}},
      {"grey Left", down(VK_LEFT, 75, 0, ENHANCED_KEY), KeyPress{224, 75}},
      {"grey Right", down(VK_RIGHT, 77, 0, ENHANCED_KEY), KeyPress{224, 77}},
      {"grey Home", down(VK_HOME, 71, 0, ENHANCED_KEY), KeyPress{224, 71}},
      {"grey End", down(VK_END, 79, 0, ENHANCED_KEY), KeyPress{224, 79}},
      {"grey Page Up", down(VK_PRIOR, 73, 0, ENHANCED_KEY), KeyPress{224, 73}},
      {"grey Page Down", down(VK_NEXT, 81, 0, ENHANCED_KEY), KeyPress{224, 81}},
      {"grey Insert", down(VK_INSERT, 82, 0, ENHANCED_KEY), KeyPress{224, 82}},
      {"grey Delete", down(VK_DELETE, 83, 0, ENHANCED_KEY), KeyPress{224, 83}},
      {"keypad Up", down(VK_UP, 72, 0), KeyPress{0, 72}},
      {"keypad Right", down(VK_RIGHT, 77, 0), KeyPress{0, 77}},
      {"keypad Home", down(VK_HOME, 71, 0), KeyPress{0, 71}},
      {"keypad Delete", down(VK_DELETE, 83, 0), KeyPress{0, 83}},
      {"keypad 5 without Num Lock", down(VK_CLEAR, 76, 0), KeyPress{0, 76}},
      {"keypad 8 with Num Lock", down(VK_NUMPAD8, 72, L'8', NUMLOCK_ON), KeyPress{'8'}},
      {"Alt+grey Right is no letter", down(VK_RIGHT, 77, 0, LEFT_ALT_PRESSED | ENHANCED_KEY),
       KeyPress{224, 77}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pressesOf({c.record}), std::vector<KeyPress>{c.press}) << c.name;
    // None of the cases is Alt itself, so the release must add nothing even though it carries the
    // same character.
    EXPECT_EQ(pressesOf({c.record, up(c.record)}), std::vector<KeyPress>{c.press})
        << c.name << ", released";
  }
}

TEST(KeyRecordDecoder, ModifiersAloneAndReleasesAreNoPress) {
  for (int modifier :
       {VK_SHIFT, VK_CONTROL, VK_MENU, VK_CAPITAL, VK_NUMLOCK, VK_SCROLL, VK_LWIN, VK_RWIN}) {
    // Scan code 42 is outside the keypad's 71 to 82, so the Alt state does not make
    // composesByNumber swallow the record; it gets as far as the isModifier check.
    auto press = down(static_cast<WORD>(modifier), 42, 0, LEFT_ALT_PRESSED);
    EXPECT_TRUE(pressesOf({press, up(press)}).empty()) << modifier;
  }
  EXPECT_TRUE(pressesOf({up(down('C', 46, L'c')), up(down(VK_F9, 67, 0))}).empty());
}

TEST(KeyRecordDecoder, AltWithTheKeypadsDigitsTypesOneCharacterOnAltsRelease) {
  // Alt+0233 with Num Lock on, then with it off: the digits are no presses.
  auto alt = down(VK_MENU, 56, 0, LEFT_ALT_PRESSED);
  // This release carries the composed character, and that alone sets it apart from a plain release
  // of Alt.
  auto releasedAlt = up(down(VK_MENU, 56, L'\u00e9'));
  for (DWORD numLock : {static_cast<DWORD>(NUMLOCK_ON), static_cast<DWORD>(0)}) {
    std::vector<KEY_EVENT_RECORD> typed = {alt};
    // With Num Lock off the keys arrive as Insert, Down and Page Down, so only their scan codes
    // 82, 80 and 81 identify them as 0, 2 and 3. With it on, the VK_NUMPAD range already matches.
    const std::vector<std::pair<WORD, WORD>> keys =
        numLock != 0 ? std::vector<std::pair<WORD, WORD>>{{VK_NUMPAD0, 82},
                                                          {VK_NUMPAD2, 80},
                                                          {VK_NUMPAD3, 81},
                                                          {VK_NUMPAD3, 81}}
                     : std::vector<std::pair<WORD, WORD>>{
                           {VK_INSERT, 82}, {VK_DOWN, 80}, {VK_NEXT, 81}, {VK_NEXT, 81}};
    for (auto [virtualKey, scan] : keys) {
      auto digit = down(virtualKey, scan, 0, LEFT_ALT_PRESSED | numLock);
      typed.push_back(digit);
      typed.push_back(up(digit));
    }
    typed.push_back(releasedAlt);
    EXPECT_EQ(pressesOf(typed, WESTERN), std::vector<KeyPress>{KeyPress{0xE9}}) << numLock;
  }
  // Alt let go with nothing typed is no press; the grey keys are no digits.
  EXPECT_TRUE(pressesOf({alt, up(alt)}).empty());
  // ENHANCED_KEY rules out a keypad digit before scan code 80 is looked at. The parentheses around
  // KeyPress keep its comma from splitting the macro's arguments.
  EXPECT_EQ(pressesOf({alt, down(VK_DOWN, 80, 0, LEFT_ALT_PRESSED | ENHANCED_KEY)}),
            std::vector<KeyPress>{(KeyPress{224, 80})});
}

TEST(KeyRecordDecoder, ASurrogatePairIsOnePressOfItsFirstByteInTheCodePage) {
  // U+1F600, typed: high half down and up, low half down and up.
  auto high = down(0, 0, 0xD83D);
  // 0x1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, are added to 0xD800 and its lower ten,
  // 0x200, to 0xDC00.
  auto low = down(0, 0, 0xDE00);
  // The release of the high half comes between the halves, so push must drop releases before it
  // looks at highSurrogate_; otherwise the pair would count as broken.
  std::vector<KEY_EVENT_RECORD> emoji = {high, up(high), low, up(low)};
  // The pair is converted as one character, so a code page without it gives one '?', not two.
  EXPECT_EQ(pressesOf(emoji, US_OEM), std::vector<KeyPress>{KeyPress{'?'}});
  EXPECT_EQ(pressesOf(emoji, CP_UTF8), std::vector<KeyPress>{KeyPress{0xF0}});
  EXPECT_EQ(pressesOf({high}), std::vector<KeyPress>{}) << "waits for its second half";
  // Two in a row are two presses.
  auto twice = emoji;
  // The second pair decodes only if the first one cleared highSurrogate_.
  twice.insert(twice.end(), emoji.begin(), emoji.end());
  EXPECT_EQ(pressesOf(twice, CP_UTF8), (std::vector<KeyPress>{KeyPress{0xF0}, KeyPress{0xF0}}));
}

TEST(KeyRecordDecoder, HalfACharacterIsAQuestionMarkAndTheKeyAfterItCounts) {
  auto high = down(0, 0, 0xD83D);
  // The record that breaks the pair queues '?' first and then goes on through push as a key of its
  // own, so the order is fixed.
  EXPECT_EQ(pressesOf({high, down('C', 46, L'c')}),
            (std::vector<KeyPress>{KeyPress{'?'}, KeyPress{'c'}}));
  EXPECT_EQ(pressesOf({high, down(VK_F9, 67, 0)}),
            (std::vector<KeyPress>{KeyPress{'?'}, KeyPress{0, 67}}));
  // A low half with nothing before it is turned into '?' in push itself, so the code page plays no
  // part, even UTF-8.
  EXPECT_EQ(pressesOf({down(0, 0, 0xDE00)}, CP_UTF8), std::vector<KeyPress>{KeyPress{'?'}});
}

TEST(KeyRecordDecoder, ACharacterTheCodePageLacksIsAQuestionMarkNeverALookAlike) {
  struct CodeCase {
    wchar_t character;
    UINT codePage;
    int code;
  };
  const std::vector<CodeCase> cases = {
      {L'\u00e9', US_OEM, 130},    // é
      {L'\u00e9', WESTERN, 0xE9},  // é
      {L'\u20ac', WESTERN, 0x80},  // €
      {L'\u20ac', US_OEM, '?'},    // no € in 437
      {L'\u0107', US_OEM, '?'},    // ć is not c
      {L'\u0107', WESTERN, '?'},   // ć is not c
      {L'\u00e9', CP_UTF8, 0xC3},  // é's first byte
  };
  for (const auto& c : cases) {
    // Virtual key and scan code are 0, so the result can come only from the character and the code
    // page.
    EXPECT_EQ(pressesOf({down(0, 0, c.character)}, c.codePage),
              std::vector<KeyPress>{KeyPress{c.code}})
        << static_cast<int>(c.character) << " in " << c.codePage;
  }
}

TEST(KeyWaitMode, ClearsLineEchoAndEscapeSequencesAndKeepsTheRest) {
  // ENABLE_PROCESSED_INPUT is left out here, so the expected value shows that it is added and not
  // merely kept.
  DWORD found = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT |
                ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT | ENABLE_INSERT_MODE;
  EXPECT_EQ(keyWaitMode(found), static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_MOUSE_INPUT |
                                                   ENABLE_WINDOW_INPUT | ENABLE_INSERT_MODE));
  EXPECT_EQ(keyWaitMode(0), static_cast<DWORD>(ENABLE_PROCESSED_INPUT));
}

}  // namespace
