// Starts the platform once per test program, headless and drawing no pixels:
// the call log names every file and text the game draws.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/assets.h"
#include "platform/platform.h"
#include "platform/shell.h"

namespace {

class HeadlessPlatform : public ::testing::Environment {
 public:
  void SetUp() override {
    // Headless needs no devices; keep SDL off any real ones all the same.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The tests read the calls, never the pixels.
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
