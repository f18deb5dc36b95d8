// A picture in memory: straight (not premultiplied) RGBA, one uint32 per
// pixel as 0xRRGGBBAA, rows from the top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  Image() = default;
  Image(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}

  uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
  void Set(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[size_t(y) * width + x] = c;
  }
  // Paints `c` over the pixel: opaque colours replace it, clear ones leave it,
  // part-clear ones mix with it.
  void Blend(int x, int y, uint32_t c);
};

inline uint32_t Alpha(uint32_t c) {
  return c & 0xff;
}

// Draws `src` with its top-left corner at (x, y), each pixel as a square of
// `scale`, mirrored left-right when asked.
void Paste(Image& dst, const Image& src, int x, int y, int scale = 1, bool mirror = false);

// Writes an 8-bit RGBA PNG; a failure is fatal and names the file.
void WritePng(const Image& image, const std::string& path);

}  // namespace assets
