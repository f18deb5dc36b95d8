/*
 * Checks that a script can stand in for the player's input and for the calendar. The fixture
 * starts the platform headless and hands it a pointer to its own FrameInput, which GetFrameInput
 * must then reflect on each read.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/shell.h"

namespace {

class ScriptedInputTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(PlatformInit({.headless = true}), 0); }
  void TearDown() override {
    // The script points into this fixture, so it is withdrawn before the fixture's input_ goes
    // away.
    SetScriptedInput(nullptr);
    PlatformEnd();
  }
  FrameInput input_ = {};
};

TEST_F(ScriptedInputTest, TheFrameInputIsTheScript) {
  input_.keys[SCAN_RIGHT] = 1;
  input_.keys[SCAN_X] = 1;
  input_.pad1_bits = PAD_BUTTON_3 | PAD_UP;
  SetScriptedInput(&input_);
  const FrameInput& seen = GetFrameInput();
  EXPECT_EQ(seen.pad1_bits, PAD_BUTTON_3 | PAD_UP);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(seen.keys[i] != 0, i == SCAN_RIGHT || i == SCAN_X) << i;

  // The script may change between frames behind the same pointer.
  input_.keys[SCAN_RIGHT] = 0;
  input_.pad1_bits = 0;
  EXPECT_EQ(GetFrameInput().keys[SCAN_RIGHT], 0);
  EXPECT_EQ(GetFrameInput().pad1_bits, 0);

  SetScriptedInput(nullptr);  // headless: no devices, nothing held
  EXPECT_EQ(GetFrameInput().pad1_bits, 0);
  EXPECT_EQ(GetFrameInput().keys[SCAN_X], 0);
}

TEST(ScriptedClockTest, ReplacesTheCalendar) {
  SetScriptedClock(true, 1234567890);
  EXPECT_EQ(GetCalendarSeconds(), 1234567890);
  SetScriptedClock(false, 0);
  // The bound lies above the scripted 1234567890, so a clock still scripted would fail here.
  EXPECT_GT(GetCalendarSeconds(), 1600000000);
}

}  // namespace
