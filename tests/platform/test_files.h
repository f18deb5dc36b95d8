// Small files made by the tests: a data folder with pictures and sounds.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <string>

// A fresh folder under the system's temporary folder, removed at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs the code inside `folder` as the working directory, until destroyed.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder);
  ~InFolder();

 private:
  std::filesystem::path previous_;
};

// Writes `surface` as a PNG and frees it.
void WriteSurfacePng(SDL_Surface* surface, const std::filesystem::path& file);

// Writes a PNG of w x h pixels; `pixel(x, y)` gives 0xRRGGBBAA.
template <class PixelAt>
void WritePng(const std::filesystem::path& file, int w, int h, PixelAt pixel) {
  std::filesystem::create_directories(file.parent_path());
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
  for (int y = 0; y < h; ++y) {
    auto* row =
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < w; ++x) row[x] = pixel(x, y);
  }
  WriteSurfacePng(surface, file);
}
// Writes a mono 16-bit WAV of a sine wave.
void WriteSineWav(const std::filesystem::path& file, double seconds, double amplitude);

// A saved picture read back: 0xRRGGBB of a pixel.
class Picture {
 public:
  explicit Picture(const std::filesystem::path& file);
  ~Picture();
  bool loaded() const { return surface_ != nullptr; }
  int width() const { return surface_->w; }
  int height() const { return surface_->h; }
  uint32_t At(int x, int y) const;

 private:
  SDL_Surface* surface_;
};
