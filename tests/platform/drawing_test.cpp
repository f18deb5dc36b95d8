// Headless drawing: the same renderer calls as in a window, into an
// offscreen picture that the tests read back through SaveScreenshot.

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "platform/platform.h"
#include "platform/probe.h"
#include "platform/shell.h"
#include "test_files.h"

namespace {

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kGreen = 0x00FF00,
                   kBlue = 0x0000FF;

class HeadlessDrawingTest : public testing::Test {
 protected:
  void SetUp() override {
    // 16 x 16 opaque red; 2 x 1: opaque blue, then green with alpha 0;
    // 8 x 4: left half red, right half blue.
    WritePng(data_.path() / "picture/red.png", 16, 16, [](int, int) { return 0xFF0000FFu; });
    WritePng(data_.path() / "picture/sprite.png", 2, 1,
             [](int x, int) { return x == 0 ? 0x0000FFFFu : 0x00FF0000u; });
    WritePng(data_.path() / "picture/bar.png", 8, 4,
             [](int x, int) { return x < 4 ? 0xFF0000FFu : 0x0000FFFFu; });
    ASSERT_EQ(PlatformInit({.headless = true}), 0);
    red_ = LoadImageFile("picture/red.png");
    sprite_ = LoadImageFile("picture/sprite.png");
    bar_ = LoadImageFile("picture/bar.png");
  }
  void TearDown() override { PlatformEnd(); }

  Picture Screenshot() {
    const std::string file = (data_.path() / "shot.png").string();
    std::string reason;
    EXPECT_TRUE(SaveScreenshot(file.c_str(), &reason)) << reason;
    return Picture(file);
  }

  TempFolder data_;
  InFolder in_data_{data_.path()};
  int red_ = -1, sprite_ = -1, bar_ = -1;
};

TEST_F(HeadlessDrawingTest, TransparencyOnBlendsAndOffCopiesThePixelsAsTheyAre) {
  DrawImage(0, 0, red_, 1);
  DrawImage(20, 0, red_, 1);
  DrawImage(4, 4, sprite_, 1);
  DrawImage(24, 4, sprite_, 0);
  const Picture shot = Screenshot();
  ASSERT_TRUE(shot.loaded());
  EXPECT_EQ(shot.width(), SCREEN_WIDTH);
  EXPECT_EQ(shot.height(), SCREEN_HEIGHT);
  EXPECT_EQ(shot.At(4, 4), kBlue);
  EXPECT_EQ(shot.At(5, 4), kRed);  // the transparent pixel shows what is under it
  EXPECT_EQ(shot.At(24, 4), kBlue);
  EXPECT_EQ(shot.At(25, 4), kGreen);  // opaque: the pixel's colour, alpha ignored
  EXPECT_EQ(shot.At(40, 4), kBlack);
}

// A frame's picture is drawn from its calls, starting from what the frames
// before had in common: whatever changes, from the first call on, the
// picture is the frame's own and nothing of another.
TEST_F(HeadlessDrawingTest, EachFramesPictureIsItsOwn) {
  const int font = CreateFontToHandle("FAMania", 14);
  struct Frame {
    std::function<void()> draw;
    std::vector<std::tuple<int, int, uint32_t>> pixels;  // x, y, colour
  };
  const auto tiles = [this] {
    DrawImage(0, 0, red_, 1);
    DrawImage(40, 0, red_, 1);
  };
  const std::vector<Frame> frames = {
      {tiles, {{0, 0, kRed}, {40, 0, kRed}, {100, 0, kBlack}}},
      {tiles, {{0, 0, kRed}, {40, 0, kRed}}},  // the same again: kept
      {[&] {
         tiles();
         DrawImage(100, 0, red_, 1);
       },
       {{40, 0, kRed}, {100, 0, kRed}}},
      {[&] {  // the second call moves: nothing of the kept picture may show
         DrawImage(0, 0, red_, 1);
         DrawImage(60, 0, red_, 1);
       },
       {{0, 0, kRed}, {40, 0, kBlack}, {60, 0, kRed}, {100, 0, kBlack}}},
      {[&] { DrawImage(0, 20, red_, 1); }, {{0, 0, kBlack}, {0, 20, kRed}}},
      {[] {}, {{0, 20, kBlack}}},
      {[&] { DrawTextWithFont(200, 200, "I", MakeColor(255, 255, 255), font); }, {}},
      {[&] { DrawTextWithFont(200, 200, "I", MakeColor(255, 0, 0), font); }, {}},
  };
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    PresentFrame();
    ClearDrawTarget();
    frames[i].draw();
    const Picture shot = Screenshot();
    for (const auto& [x, y, colour] : frames[i].pixels) EXPECT_EQ(shot.At(x, y), colour);
    // The same text in another colour: the colour changes.
    uint32_t text_pixel = 0;
    for (int y = 200; y < 220 && !text_pixel; ++y) {
      for (int x = 200; x < 210 && !text_pixel; ++x) text_pixel = shot.At(x, y);
    }
    if (i == 6) {
      EXPECT_EQ(text_pixel, kWhite);
    } else if (i == 7) {
      EXPECT_EQ(text_pixel, kRed);
    }
  }
}

TEST_F(HeadlessDrawingTest, RotatedImageTurnsClockwiseAboutItsCentreAndScales) {
  // A quarter turn clockwise puts the bar's left (red) half on top.
  DrawRotatedImage(100, 100, 1.0, std::numbers::pi / 2, bar_);
  DrawRotatedImage(200, 100, 2.0, 0.0, bar_);
  const Picture shot = Screenshot();
  ASSERT_TRUE(shot.loaded());
  for (int x : {99, 100}) {
    EXPECT_EQ(shot.At(x, 97), kRed) << x;
    EXPECT_EQ(shot.At(x, 102), kBlue) << x;
  }
  EXPECT_EQ(shot.At(96, 100), kBlack);  // the bar now stands 4 pixels wide
  EXPECT_EQ(shot.At(103, 100), kBlack);
  // Twice the size: 16 x 8 about (200, 100).
  EXPECT_EQ(shot.At(193, 97), kRed);
  EXPECT_EQ(shot.At(206, 102), kBlue);
  EXPECT_EQ(shot.At(191, 100), kBlack);
  EXPECT_EQ(shot.At(208, 100), kBlack);
}

TEST_F(HeadlessDrawingTest, FailedLoadsAndUnknownHandlesDrawNothing) {
  const int missing = LoadImageFile("picture/missing.png");
  EXPECT_EQ(DrawImage(0, 0, missing, 1), -1);
  EXPECT_EQ(DrawImage(0, 0, -1, 1), -1);
  EXPECT_EQ(DrawRotatedImage(50, 50, 1.0, 0.0, missing + 100), -1);
  EXPECT_EQ(DrawTextWithFont(0, 0, "X", kWhite, -1), -1);
  const Picture shot = Screenshot();
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) ASSERT_EQ(shot.At(x, y), kBlack) << x << "," << y;
  }
  // The failed load still names its file in the call log.
  ASSERT_EQ(GetCallCount(), 4);
  EXPECT_STREQ(GetCall(0).name, "picture/missing.png");
  EXPECT_STREQ(GetCall(1).name, "");
}

TEST_F(HeadlessDrawingTest, CallLogListsTheFrameInOrder) {
  const int font = CreateFontToHandle("FAMania", 14);
  const int sound = LoadSoundFile("sound/title2.ogg");  // headless: path only
  DrawImage(96, 72, red_, 1);
  DrawRotatedImage(300, 200, 1.0, 1.5, bar_);
  DrawFormattedText(10, 20, MakeColor(255, 255, 255), font, "SCORE = %d", 1200);
  StartSound(sound, PLAY_LOOP);
  StopSound(sound);

  ASSERT_EQ(GetCallCount(), 5);
  const CallRecord& image = GetCall(0);
  EXPECT_EQ(image.kind, CallKind::Image);
  EXPECT_STREQ(image.name, "picture/red.png");
  EXPECT_EQ(image.x, 96);
  EXPECT_EQ(image.y, 72);
  EXPECT_EQ(image.transparent, 1);
  const CallRecord& rotated = GetCall(1);
  EXPECT_EQ(rotated.kind, CallKind::Rotated);
  EXPECT_EQ(rotated.x, 300);
  EXPECT_EQ(rotated.transparent, 1);  // turned pictures always keep their transparency
  EXPECT_DOUBLE_EQ(rotated.scale, 1.0);
  EXPECT_DOUBLE_EQ(rotated.angle, 1.5);
  const CallRecord& text = GetCall(2);
  EXPECT_EQ(text.kind, CallKind::Text);
  EXPECT_STREQ(text.name, "SCORE = 1200");
  EXPECT_EQ(text.font_size, 14);
  EXPECT_EQ(GetCall(3).kind, CallKind::SoundStart);
  EXPECT_STREQ(GetCall(3).name, "sound/title2.ogg");
  EXPECT_EQ(GetCall(3).mode, PLAY_LOOP);
  EXPECT_EQ(GetCall(4).kind, CallKind::SoundStop);

  EXPECT_EQ(PresentFrame(), 0);
  EXPECT_EQ(GetCallCount(), 0);
}

TEST_F(HeadlessDrawingTest, TextIsUnaliasedInItsColourFromTheTopLeft) {
  const int font = CreateFontToHandle("FAMania", 18);
  DrawTextWithFont(300, 410, "PLESS 3 BUTTON", MakeColor(255, 255, 255), font);
  DrawTextWithFont(300, 500, "GAME OVER", MakeColor(255, 0, 0), font);
  const Picture shot = Screenshot();
  int white = 0, red = 0, min_x = SCREEN_WIDTH, max_x = 0, min_y = SCREEN_HEIGHT, max_y = 0;
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      const uint32_t pixel = shot.At(x, y);
      ASSERT_TRUE(pixel == kBlack || pixel == kWhite || pixel == kRed) << x << "," << y;
      if (pixel == kRed) ++red;
      if (pixel != kWhite) continue;
      ++white;
      min_x = std::min(min_x, x), max_x = std::max(max_x, x);
      min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    }
  }
  EXPECT_GT(white, 100);
  EXPECT_GT(red, 50);
  EXPECT_GE(min_x, 300);
  EXPECT_LT(min_x, 310);
  EXPECT_GT(max_x, 300 + 14 * 6);  // 14 characters of about 9 to 18 pixels
  EXPECT_LT(max_x, 300 + 14 * 18);
  EXPECT_GE(min_y, 410);
  EXPECT_LT(max_y, 410 + 30);
}

TEST_F(HeadlessDrawingTest, QuitAndEndAreReported) {
  EXPECT_EQ(ProcessWindowMessages(), 0);
  RequestQuit();
  EXPECT_EQ(ProcessWindowMessages(), 1);
  EXPECT_EQ(PresentFrame(), 0);
  PlatformEnd();
  EXPECT_NE(PresentFrame(), 0);
}

}  // namespace
