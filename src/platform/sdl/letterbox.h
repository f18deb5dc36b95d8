// Where the 832 x 624 picture goes in a window of any size.
#pragma once

struct Letterbox {
  int x, y, w, h;  // the picture's rectangle in the window, in real pixels
  int factor;      // the largest whole scale factor that fits, at least 1
};

// The largest rectangle of the picture's aspect that fits in the window,
// centred. With `integer_scale`, the picture is shown at `factor` exactly
// (a window smaller than the picture shows it at factor 1, cropped evenly).
Letterbox LetterboxRect(int window_w, int window_h, bool integer_scale);

// The page's rule for its canvas in a stage of `stage_w` x `stage_h` display
// pixels: as the window's, but a stage smaller than the picture shows it
// whole, at the largest fit, whatever `integer_scale` says (a page does not
// crop the picture).
Letterbox PageLetterboxRect(int stage_w, int stage_h, bool integer_scale);

// Whether `box` shows the picture at its whole factor: each of the picture's
// pixels a square of the window's, to be drawn sharp.
bool LetterboxIsWhole(const Letterbox& box);
