#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ScriptedPresses : public PressKeyboard {
 public:
  explicit ScriptedPresses(std::vector<KeyPress> presses) : presses_(std::move(presses)) {}
  std::size_t waits = 0;

 protected:
  KeyPress waitForPress() override { return presses_.at(waits++); }

 private:
  std::vector<KeyPress> presses_;
};

TEST(PressKeyboard, HoldsBackTheScanCodeForTheNextCallWithoutWaiting) {
  ScriptedPresses keys({{224, 77}, {'x'}, {0, 67}});
  EXPECT_EQ(keys.readKey(), 224);
  EXPECT_EQ(keys.waits, 1u);
  EXPECT_EQ(keys.readKey(), 77);
  EXPECT_EQ(keys.waits, 1u);
  EXPECT_EQ(keys.readKey(), 'x');
  EXPECT_EQ(keys.readKey(), 0);
  EXPECT_EQ(keys.readKey(), 67);
  EXPECT_EQ(keys.waits, 3u);
}

}  // namespace
