// Starts the null platform once per test program: no window, no pixels, no
// sound; the call log names every file and text the game draws.
#include <gtest/gtest.h>

#include "core/assets.h"
#include "platform/platform.h"
#include "platform/shell.h"

namespace {

class HeadlessPlatform : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(PlatformInit({.headless = true, .draw_pixels = false}), 0);
    LoadAssets();
  }
  void TearDown() override {
    SetScriptedClock(false, 0);
    PlatformEnd();
  }
};

const auto* const kPlatform = ::testing::AddGlobalTestEnvironment(new HeadlessPlatform);

}  // namespace
