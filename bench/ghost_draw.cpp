// rungs_ghost_draw: what drawing the ghost over the picture costs a frame in
// the game's own window (the SDL platform's ComposeWindow, as each frame
// shown calls it), against the same frame without a ghost, alternating frame
// by frame; each frame is waited for to its last pixel (a pixel read back).
// Prints the median and the range of each in milliseconds, and the
// difference of the medians. Run from the build folder (picture/) on a
// display.
//
// Usage: rungs_ghost_draw [FRAMES]    (default 2000 of each)

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/sdl/platform_state.h"

namespace {

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void Report(const char* what, const std::vector<double>& times) {
  std::printf("%-34s median %.4f ms  range %.4f-%.4f ms\n", what, Median(times),
              *std::min_element(times.begin(), times.end()),
              *std::max_element(times.begin(), times.end()));
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 2000;
  PlatformConfig config;
  config.windowed = true;
  config.open_window_later = true;
  if (PlatformInit(config) != 0) return 1;
  // The figure standing and turned, as a ghost draws it.
  const int standing = LoadImageFile("picture/chara0.png");
  const int hit = LoadImageFile("picture/chara5.png");
  if (PlatformOpenWindow() != 0) return 1;
  MakeImageTextures();
  std::vector<double> floor, ghost;
  Uint32 pixel = 0;
  const SDL_Rect one = {0, 0, 1, 1};
  for (int i = 0; i < 2 * frames; ++i) {
    const bool with_ghost = i % 2 == 1;
    GhostFigure figure{
        2,
        {{standing, 100 + i % 600, 80, false, 0.0}, {hit, 300 + i % 400, 200, true, 1.570796327}}};
    ShowGhost(with_ghost ? &figure : nullptr);
    const auto start = std::chrono::steady_clock::now();
    ComposeWindow();
    SDL_RenderReadPixels(platform.renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    const double ms = Milliseconds(std::chrono::steady_clock::now() - start);
    (with_ghost ? ghost : floor).push_back(ms);
    SDL_RenderPresent(platform.renderer);
    SDL_SetRenderTarget(platform.renderer, platform.picture);
    SDL_PumpEvents();
  }
  PlatformEnd();
  std::printf("%d frames of each, alternating, in an 832 x 624 window\n", frames);
  Report("floor: the window composed", floor);
  Report("with a ghost of two pictures", ghost);
  std::printf("%-34s %.4f ms\n", "the ghost's part (medians)", Median(ghost) - Median(floor));
  return 0;
}
