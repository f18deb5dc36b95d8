/*
 * Places the picture in a window or page stage with integer arithmetic, centred, at a whole factor
 * or the largest fit.
 */
#include "platform/sdl/letterbox.h"

#include <algorithm>

#include "platform/platform.h"

Letterbox LetterboxRect(int window_w, int window_h, bool integer_scale) {
  if (window_w <= 0 || window_h <= 0) return {0, 0, 0, 0, 1};
  const int factor = std::max(1, std::min(window_w / SCREEN_WIDTH, window_h / SCREEN_HEIGHT));
  int w, h;
  if (integer_scale) {
    w = SCREEN_WIDTH * factor;
    h = SCREEN_HEIGHT * factor;
  } else if (window_w * SCREEN_HEIGHT <= window_h * SCREEN_WIDTH) {
    // Width decides: bars above and below. Rounded to the nearest pixel.
    w = window_w;
    // Adding half the divisor rounds: a window 901 wide gives 675.75, so 676.
    h = (window_w * SCREEN_HEIGHT * 2 + SCREEN_WIDTH) / (SCREEN_WIDTH * 2);
  } else {
    h = window_h;
    w = (window_h * SCREEN_WIDTH * 2 + SCREEN_HEIGHT) / (SCREEN_HEIGHT * 2);
  }
  // Offsets go negative when cropping: 800 wide at factor 1 gives x = -16.
  return {(window_w - w) / 2, (window_h - h) / 2, w, h, factor};
}

Letterbox PageLetterboxRect(int stage_w, int stage_h, bool integer_scale) {
  const bool fits = stage_w >= SCREEN_WIDTH && stage_h >= SCREEN_HEIGHT;
  return LetterboxRect(stage_w, stage_h, integer_scale && fits);
}

// A fitted box passes too if it lands on the factor, as 1664 x 1248 does; an empty one fails.
bool LetterboxIsWhole(const Letterbox& box) {
  return box.w == SCREEN_WIDTH * box.factor && box.h == SCREEN_HEIGHT * box.factor;
}
