// The floor of the start-up benchmark (bench/startup.sh): the least a bare
// SDL program does to show the title as the game does. It opens a window of
// the picture's size with SDL's software renderer, opens the mixer as the
// game does (44.1 kHz mono, 1,024 samples a period), loads title.png, shows
// it where the title shows it and notes the wall clock's time then, as the
// game does under RUNGS_NOTE_FIRST_PICTURE. Then it ends as a bare program
// does: the mixer closed, the window destroyed (noted too), SDL ended.
//
// Usage: rungs_title_floor PICTURE-FOLDER
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bare_window.h"

namespace {

void NoteTime(const char* what) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::fprintf(
      stderr, "%s at %lld\n", what,
      static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rungs_title_floor PICTURE-FOLDER\n");
    return 2;
  }
  const BareWindow bare = OpenBareWindow("rungs_title_floor", "floor");
  SDL_Renderer* renderer = bare.renderer;
  if (!renderer) return 1;
  const std::string path = std::string(argv[1]) + "/title.png";
  SDL_Surface* surface = IMG_Load(path.c_str());
  SDL_Texture* title = surface ? SDL_CreateTextureFromSurface(renderer, surface) : nullptr;
  if (!title) {
    std::fprintf(stderr, "rungs_title_floor: %s: %s\n", path.c_str(), SDL_GetError());
    return 1;
  }
  const SDL_Rect where = {96, 72, surface->w, surface->h};
  SDL_FreeSurface(surface);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, title, nullptr, &where);
  SDL_RenderPresent(renderer);
  NoteTime("first picture shown");
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
  SDL_DestroyTexture(title);
  Mix_CloseAudio();
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(bare.window);
  NoteTime("window closed");
  SDL_Quit();
  return 0;
}
