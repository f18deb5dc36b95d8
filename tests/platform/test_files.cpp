/*
 * Makes the picture and sound files that tests load, and reads saved pictures back pixel by pixel.
 * The SDL driver variables are set during static initialisation, ahead of the tests. Folders and
 * the working directory follow object lifetimes: declare a TempFolder before the InFolder that
 * enters it, so that the directory is left before it is deleted.
 */
#include "test_files.h"

#include <SDL_image.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <vector>

namespace fs = std::filesystem;

namespace {

// No display and no audio device needed: SDL's dummy drivers stand in, also
// when the tests run on a desktop.
const bool dummy_drivers = [] {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return true;
}();

}  // namespace

TempFolder::TempFolder() {
  static int count = 0;
  path_ = fs::temp_directory_path() /
          ("rungs-platform-test-" + std::to_string(getpid()) + "-" + std::to_string(++count));
  fs::create_directories(path_);
}

TempFolder::~TempFolder() {
  // The error_code overload reports failure without throwing, which would end the program from a
  // destructor.
  std::error_code error;
  fs::remove_all(path_, error);
}

InFolder::InFolder(const fs::path& folder) : previous_(fs::current_path()) {
  fs::current_path(folder);
}

InFolder::~InFolder() {
  fs::current_path(previous_);
}

void WriteSurfacePng(SDL_Surface* surface, const fs::path& file) {
  IMG_SavePNG(surface, file.c_str());
  SDL_FreeSurface(surface);
}

void WriteSineWav(const fs::path& file, double seconds, double amplitude) {
  fs::create_directories(file.parent_path());
  constexpr int kRate = 22050;
  const int frames = static_cast<int>(seconds * kRate);
  std::vector<int16_t> samples(frames);
  for (int i = 0; i < frames; ++i) {
    // At 441 Hz one cycle is exactly 50 samples; an amplitude above 1 would not fit 16 bits.
    samples[i] = static_cast<int16_t>(
        std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * 441.0 * i / kRate)));
  }
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  // Two bytes per mono sample: 5 seconds give 110250 frames and 220500 bytes.
  const uint32_t data_size = frames * 2;
  std::ofstream out(file, std::ios::binary);
  out << "RIFF" << u32(36 + data_size) << "WAVE"
      << "fmt " << u32(16) << u16(1) << u16(1) << u32(kRate) << u32(kRate * 2) << u16(2) << u16(16)
      << "data" << u32(data_size);
  out.write(reinterpret_cast<const char*>(samples.data()), data_size);
}

Picture::Picture(const fs::path& file) : surface_(nullptr) {
  if (SDL_Surface* loaded = IMG_Load(file.c_str())) {
    // One fixed 32-bit layout lets At read pixels whatever format the file had.
    surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(loaded);
  }
}

Picture::~Picture() {
  SDL_FreeSurface(surface_);
}

uint32_t Picture::At(int x, int y) const {
  // The pitch counts bytes, so the row offset is added before the cast.
  const auto* row = reinterpret_cast<const uint32_t*>(
      static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch);
  return row[x] & 0xFFFFFF;
}
