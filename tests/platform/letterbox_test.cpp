#include "platform/sdl/letterbox.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  int window_w, window_h;
  bool integer_scale;
  Letterbox expected;
};

// Window sizes in real pixels (HiDPI drawables included).
constexpr Case kCases[] = {
    {832, 624, false, {0, 0, 832, 624, 1}},         // the picture's own size
    {1664, 1248, false, {0, 0, 1664, 1248, 2}},     // exactly twice
    {1920, 1080, false, {240, 0, 1440, 1080, 1}},   // 16:9 full screen: bars left and right
    {1920, 1080, true, {544, 228, 832, 624, 1}},    // ... at whole factors: 1x, centred
    {2560, 1440, false, {320, 0, 1920, 1440, 2}},   // 2x whole factor, 2.3x shown
    {2560, 1440, true, {448, 96, 1664, 1248, 2}},   // ... at whole factors
    {3840, 2160, false, {480, 0, 2880, 2160, 3}},   // HiDPI drawable of a 1920x1080 window
    {3840, 2160, true, {672, 144, 2496, 1872, 3}},  // ... at whole factors
    {1414, 1061, false, {0, 0, 1414, 1061, 1}},     // 1.7x
    {1000, 700, false, {33, 0, 933, 700, 1}},       // a window resized by hand
    {800, 1200, false, {0, 300, 800, 600, 1}},      // taller than wide: bars above and below
    {800, 1200, true, {-16, 288, 832, 624, 1}},     // smaller than 1x: still 1x, centred
    {0, 0, false, {0, 0, 0, 0, 1}},                 // minimised
};

TEST(LetterboxTest, FitsThePictureCentredAtTheLargestSameAspectSize) {
  for (const Case& c : kCases) {
    const Letterbox box = LetterboxRect(c.window_w, c.window_h, c.integer_scale);
    SCOPED_TRACE(testing::Message()
                 << c.window_w << "x" << c.window_h << (c.integer_scale ? " integer" : ""));
    EXPECT_EQ(box.x, c.expected.x);
    EXPECT_EQ(box.y, c.expected.y);
    EXPECT_EQ(box.w, c.expected.w);
    EXPECT_EQ(box.h, c.expected.h);
    EXPECT_EQ(box.factor, c.expected.factor);
  }
}

// The page's canvas: the window's rule, but never cropped; sharp exactly at
// a whole factor.
TEST(LetterboxTest, ThePageFitsThePictureWholeAndSharpAtWholeFactors) {
  struct PageCase {
    int stage_w, stage_h;
    bool integer_scale;
    Letterbox expected;
    bool sharp;
  };
  constexpr PageCase kPageCases[] = {
      {832, 624, false, {0, 0, 832, 624, 1}, true},
      {2496, 1872, false, {0, 0, 2496, 1872, 3}, true},   // a phone's pixels, 3x
      {1000, 700, false, {33, 0, 933, 700, 1}, false},    // in between: smooth
      {1920, 1080, true, {544, 228, 832, 624, 1}, true},  // whole factors
      {800, 1200, true, {0, 300, 800, 600, 1}, false},    // too small: the largest fit
      {1170, 2000, true, {169, 688, 832, 624, 1}, true},  // a phone upright, whole scale
      {2000, 600, true, {600, 0, 800, 600, 1}, false},    // too low for 1x
  };
  for (const PageCase& c : kPageCases) {
    const Letterbox box = PageLetterboxRect(c.stage_w, c.stage_h, c.integer_scale);
    SCOPED_TRACE(testing::Message()
                 << c.stage_w << "x" << c.stage_h << (c.integer_scale ? " integer" : ""));
    EXPECT_EQ(box.x, c.expected.x);
    EXPECT_EQ(box.y, c.expected.y);
    EXPECT_EQ(box.w, c.expected.w);
    EXPECT_EQ(box.h, c.expected.h);
    EXPECT_EQ(LetterboxIsWhole(box), c.sharp);
  }
}

}  // namespace
