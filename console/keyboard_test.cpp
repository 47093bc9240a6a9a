/*
 * Checks how readKey splits presses and reacts to a lost device, using a scripted keyboard that
 * counts its waits and records the disconnect.
 */
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Gives the scripted presses; a missing one is a device that went away.
class ScriptedPresses : public TwoPartCodeKeyboard {
 public:
  explicit ScriptedPresses(std::vector<std::optional<KeyPress>> presses)
      : presses_(std::move(presses)) {}
  std::size_t waits = 0;
  bool gone = false;

 protected:
  bool connected() const override { return !gone; }
  // An unexpected extra wait runs past the script, and at() throws instead of inventing a key.
  std::optional<KeyPress> waitForPress() override { return presses_.at(waits++); }
  void disconnect() override { gone = true; }

 private:
  std::vector<std::optional<KeyPress>> presses_;
};

TEST(TwoPartCodeKeyboard, HoldsBackTheScanCodeForTheNextCallWithoutWaiting) {
  ScriptedPresses keys({KeyPress{224, 77}, KeyPress{'x'}, KeyPress{0, 67}});
  EXPECT_EQ(keys.readKey(), 224);
  EXPECT_EQ(keys.waits, 1u);
  EXPECT_EQ(keys.readKey(), 77);
  EXPECT_EQ(keys.waits, 1u);
  EXPECT_EQ(keys.readKey(), 'x');
  // Zero is a real first half here, so 67 must follow it without another wait.
  EXPECT_EQ(keys.readKey(), 0);
  EXPECT_EQ(keys.readKey(), 67);
  EXPECT_EQ(keys.waits, 3u);
}

TEST(TwoPartCodeKeyboard, AGoneDeviceAnswersEveryLaterWaitAtOnce) {
  ScriptedPresses keys({KeyPress{'a'}, std::nullopt});
  EXPECT_EQ(keys.readKey(), 'a');
  EXPECT_EQ(keys.readKey(), NO_KEYBOARD_KEY);
  // The empty press made readKey call disconnect, after which connected() stops later calls before
  // they wait.
  EXPECT_TRUE(keys.gone);
  EXPECT_EQ(keys.readKey(), NO_KEYBOARD_KEY);
  EXPECT_EQ(keys.readKey(), NO_KEYBOARD_KEY);
  EXPECT_EQ(keys.waits, 2u);  // never waited again
}

}  // namespace
