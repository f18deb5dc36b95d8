#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

class ScriptedInputTest : public testing::Test {
 protected:
  void SetUp() override {
    ConfigurePlatform({.headless = true});
    ASSERT_EQ(PlatformInit(), 0);
  }
  void TearDown() override {
    SetScriptedInput(nullptr);
    PlatformEnd();
  }
  FrameInput input_ = {};
};

TEST_F(ScriptedInputTest, KeyboardTableSetsPadBits) {
  struct Case {
    int key;
    int bits;
  };
  const Case cases[] = {
      {SCAN_DOWN, PAD_DOWN},    {SCAN_NUMPAD2, PAD_DOWN}, {SCAN_LEFT, PAD_LEFT},
      {SCAN_NUMPAD4, PAD_LEFT}, {SCAN_RIGHT, PAD_RIGHT},  {SCAN_NUMPAD6, PAD_RIGHT},
      {SCAN_UP, PAD_UP},        {SCAN_NUMPAD8, PAD_UP},   {SCAN_X, PAD_BUTTON_2},
      {SCAN_C, PAD_BUTTON_3},   {44 /* Z */, 0},          {57 /* space */, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    input_ = {};
    input_.keys[c.key] = 1;
    SetScriptedInput(&input_);
    EXPECT_EQ(ReadPadState(PAD_SOURCE_PAD1_AND_KEYBOARD), c.bits);
  }
}

TEST_F(ScriptedInputTest, ReadsReturnTheScriptAndTheFrameInputRepeatsIt) {
  input_.keys[SCAN_RIGHT] = 1;
  input_.keys[SCAN_X] = 1;
  input_.pad1_bits = PAD_BUTTON_3 | PAD_UP;
  SetScriptedInput(&input_);
  EXPECT_EQ(ReadPadState(PAD_SOURCE_PAD1_AND_KEYBOARD),
            PAD_BUTTON_3 | PAD_UP | PAD_RIGHT | PAD_BUTTON_2);
  char keys[256];
  ReadKeyboardState(keys);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(keys[i] != 0, i == SCAN_RIGHT || i == SCAN_X) << i;

  // The recorder sees the keys and the pad's own bits, before folding.
  const FrameInput& seen = GetFrameInput();
  EXPECT_EQ(seen.pad1_bits, PAD_BUTTON_3 | PAD_UP);
  EXPECT_EQ(seen.keys[SCAN_RIGHT], 1);

  // The script may change between frames behind the same pointer.
  input_.keys[SCAN_RIGHT] = 0;
  input_.pad1_bits = 0;
  EXPECT_EQ(ReadPadState(PAD_SOURCE_PAD1_AND_KEYBOARD), PAD_BUTTON_2);

  SetScriptedInput(nullptr);  // headless: no devices, nothing held
  EXPECT_EQ(ReadPadState(PAD_SOURCE_PAD1_AND_KEYBOARD), 0);
  EXPECT_EQ(GetFrameInput().keys[SCAN_X], 0);
}

TEST(ScriptedClockTest, ReplacesTheCalendar) {
  SetScriptedClock(true, 1234567890);
  EXPECT_EQ(GetCalendarSeconds(), 1234567890);
  SetScriptedClock(false, 0);
  EXPECT_GT(GetCalendarSeconds(), 1600000000);
}

}  // namespace
