// Starts the platform once per test program, headless, with whatever assets it
// finds: none is needed, since the call log names every file either way.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/platform.h"
#include "shell/assets.h"

namespace {

class HeadlessPlatform : public ::testing::Environment {
 public:
  void SetUp() override {
    // Headless needs no devices; keep SDL off any real ones all the same.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    PlatformConfig config;
    config.headless = true;
    ConfigurePlatform(config);
    ChangeWindowMode(1);
    ASSERT_EQ(PlatformInit(), 0);
    SetGraphicsMode(SCREEN_WIDTH, SCREEN_HEIGHT, 32, 60);
    SetDrawTargetBackBuffer(DRAW_TARGET_BACK_BUFFER);
    LoadAssets();
  }
  void TearDown() override {
    SetScriptedClock(false, 0);
    PlatformEnd();
  }
};

const auto* const kPlatform = ::testing::AddGlobalTestEnvironment(new HeadlessPlatform);

}  // namespace
