// rungs_still_picture: the least a still title costs in a window, the
// yardstick of the title's processor time (bench/idle-cpu.sh). Opens a
// window of the game's size with SDL's software renderer (as the game does
// without a graphics card), shows title.png once, plays the title's tune in a
// loop through the mixer (decoded whole at the start, as the game does), and
// then only takes the window's events, 60 times a second, for FRAMES frames.
//
// Usage: rungs_still_picture DATA_DIR FRAMES
//   DATA_DIR holds picture/title.png and sound/title2.ogg.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bare_window.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rungs_still_picture DATA_DIR FRAMES\n");
    return 2;
  }
  const std::string data = argv[1];
  const long frames = std::strtol(argv[2], nullptr, 10);
  const BareWindow bare = OpenBareWindow("rungs_still_picture", "Rungs");
  SDL_Renderer* renderer = bare.renderer;
  SDL_Texture* title =
      renderer ? IMG_LoadTexture(renderer, (data + "/picture/title.png").c_str()) : nullptr;
  if (!title) {
    if (renderer) std::fprintf(stderr, "rungs_still_picture: %s\n", SDL_GetError());
    return 1;
  }
  Mix_Chunk* tune = Mix_LoadWAV((data + "/sound/title2.ogg").c_str());
  if (tune) Mix_PlayChannel(-1, tune, -1);

  SDL_RenderCopy(renderer, title, nullptr, nullptr);
  SDL_RenderPresent(renderer);
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::nanoseconds(1'000'000'000 / 60);
  auto deadline = Clock::now() + period;
  for (long frame = 1; frame < frames; ++frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        SDL_RenderCopy(renderer, title, nullptr, nullptr);
        SDL_RenderPresent(renderer);
      }
    }
    std::this_thread::sleep_until(deadline);
    deadline += period;
  }
  Mix_CloseAudio();
  Mix_FreeChunk(tune);
  SDL_DestroyTexture(title);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(bare.window);
  SDL_Quit();
  return 0;
}
