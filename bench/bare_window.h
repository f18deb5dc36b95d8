// What the bare-SDL floors share: SDL started, a window of the game's size
// drawn by SDL's software renderer (as the game draws without a graphics
// card), and the sound device opened as the game opens it (44.1 kHz mono,
// 1,024 samples a period).
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>

struct BareWindow {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;  // null when the window or the sound could not be had
};

// `program` names the program in its message when something cannot be had;
// `caption` is the window's.
inline BareWindow OpenBareWindow(const char* program, const char* caption) {
  BareWindow bare;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "%s: %s\n", program, SDL_GetError());
    return bare;
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  bare.window = SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 832, 624,
                                 SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer =
      bare.window ? SDL_CreateRenderer(bare.window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (!renderer || Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 1, 1024) != 0) {
    std::fprintf(stderr, "%s: %s\n", program, SDL_GetError());
    return bare;
  }
  bare.renderer = renderer;
  return bare;
}
