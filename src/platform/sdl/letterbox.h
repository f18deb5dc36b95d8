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
