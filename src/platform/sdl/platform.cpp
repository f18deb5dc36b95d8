// Start-up and shut-down, and the window's messages.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>

#include "platform/common/call_log.h"
#include "platform/sdl/data_root.h"
#include "platform/sdl/platform_state.h"
#include "platform/sdl/system.h"

PlatformState platform;

namespace {

// The game stands still while the player has paused it, and while a window
// that had focus has lost it (one that never had focus, with no window
// manager, runs on).
bool Paused() {
  return platform.paused_by_player || (platform.had_focus && !platform.focused);
}

void SetPlayerPause(bool paused, bool from_pad) {
  platform.paused_by_player = paused;
  if (paused) {
    ShowPauseBox(from_pad);
  } else {
    HidePauseBox();
  }
}

// The player's own keys, which are not game keys: no hold count sees them.
// P, Pause and Esc pause and resume; Q while paused ends the game as the
// window's close button does; M switches the sound off and on.
void HandlePlayerKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_p:
    case SDLK_PAUSE:
    case SDLK_ESCAPE:
      SetPlayerPause(!platform.paused_by_player, false);
      break;
    case SDLK_q:
      if (platform.paused_by_player) platform.quit = true;
      break;
    case SDLK_m:
      ShowNote(ToggleMute() ? "SOUND OFF" : "SOUND ON");
      break;
  }
}

bool IsFullScreenKey(const SDL_KeyboardEvent& key) {
  const SDL_Keycode sym = key.keysym.sym;
  return sym == SDLK_F11 ||
         ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT));
}

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      platform.quit = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        platform.had_focus = platform.focused = true;
      } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        platform.focused = false;
      } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED && Paused()) {
        ShowAgain();
      }
      break;
    case SDL_KEYDOWN:
      if (event.key.repeat) break;
      if (IsFullScreenKey(event.key)) {
        ToggleFullScreen();
      } else {
        HandlePlayerKey(event.key.keysym.sym);
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      if (event.cbutton.button == SDL_CONTROLLER_BUTTON_START) {
        SetPlayerPause(!platform.paused_by_player, true);
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (platform.paused_by_player) SetPlayerPause(false, false);  // a click plays on
      break;
    default:
      HandleDeviceEvent(event);
      break;
  }
}

}  // namespace

// Whether the loop is to end: the window was closed or a stop signal came.
bool QuitAsked() {
  return platform.quit || StopSignal() != 0;
}

// Shows the last picture again, for a window uncovered during a pause.
void ShowAgain() {
  ComposeWindow();
  SDL_RenderPresent(platform.renderer);
  SDL_SetRenderTarget(platform.renderer, platform.picture);
}

int AskYesNo(const char* caption, const char* text) {
  return AskWithSystemDialog(caption, text);
}

int PlatformInit(const PlatformConfig& config) {
  if (platform.running) return 0;
  platform.config = config;
  platform.windowed = config.windowed;
  const bool headless = config.headless;
  // SDL leaves the signals to the program (CatchStopSignals).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(headless ? 0 : SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "rungs: cannot start SDL: %s\n", SDL_GetError());
    return -1;
  }
  platform.quit = platform.had_focus = platform.focused = platform.paused_by_player = false;
  platform.presents = 0;
  DataRoot(headless);
  IMG_Init(IMG_INIT_PNG);
  if (TTF_Init() != 0) std::fprintf(stderr, "rungs: no text: %s\n", TTF_GetError());
  if (!InitVideo()) {
    EndVideo();
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
    return -1;
  }
  InitAudio();
  InitInput();
  platform.running = true;
  InitOverlay();
  if (!headless) StartPacing();
  ReadLiveInput();
  return 0;
}

void PlatformEnd() {
  if (!platform.running) return;
  platform.running = false;
  if (!platform.config.headless) EndPacing();
  ClearCallLog();
  EndOverlay();
  FreeFonts();
  EndSystemFontLookup();
  EndAudio();
  EndInput();
  EndVideo();
  TTF_Quit();
  IMG_Quit();
  SDL_Quit();
  ResetDataRoot();
}

int PresentFrame() {
  if (platform.running) DrawFramePicture();  // the frame that ran last
  ClearCallLog();
  if (!platform.running) return 1;
  if (platform.config.headless) return 0;
  ComposeWindow();
  PaceAndPresent();
  // The first picture shown is the blank one of the start; the second, the
  // game's first, which may have waited for the pictures, letters and tune
  // loading behind it: the frames' timetable starts from there.
  if (platform.presents < 2 && ++platform.presents == 2) {
    ReanchorPacing();
    LetSoundsDecode();
  }
  SDL_SetRenderTarget(platform.renderer, platform.picture);
  return 0;
}

bool TakeWindowEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  return Paused();
}

int ProcessWindowMessages() {
  if (platform.running && !platform.config.headless) {
    if (TakeWindowEvents()) {
      // The frame that ran last stays on show (dimmed with the pause box when
      // the player paused); the sounds wait where they are.
      PauseSounds(true);
      ShowAgain();
      SDL_Event event;
      while (Paused() && !QuitAsked()) {
        if (SDL_WaitEventTimeout(&event, 100)) HandleEvent(event);
        if (platform.paused_by_player) ShowAgain();
      }
      PauseSounds(false);
      ReanchorPacing();
    }
    ReadLiveInput();
  }
  return QuitAsked() ? 1 : 0;
}

void RequestQuit() {
  platform.quit = true;
}
