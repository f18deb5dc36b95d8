// What the platform's units share: the window, the renderer and the picture,
// and the steps of start-up and shut-down that each unit owns.
#pragma once

#include <SDL.h>

#include <string>

#include "platform/platform.h"

struct PlatformState {
  PlatformConfig config;
  bool windowed = true;  // now: a window, or full screen
  bool running = false;  // between a successful PlatformInit and PlatformEnd
  bool quit = false;     // the window was closed or RequestQuit called

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  // The 832 x 624 picture that the game draws into: a render target in a
  // window; headless, the renderer draws straight into `offscreen`.
  SDL_Texture* picture = nullptr;
  SDL_Surface* offscreen = nullptr;
  // The picture blown up by a whole factor, for sharp scaling.
  SDL_Texture* scaled = nullptr;
  int scaled_factor = 0;
  bool retrace_wait = false;  // the renderer waits for the retrace

  bool had_focus = false;
  bool focused = false;
};

extern PlatformState platform;

// platform.cpp
// Handles the window's events so far. True while the game stands still (the
// window had focus and lost it); a desktop waits for focus inside the frame,
// a browser skips its ticks until then.
bool TakeWindowEvents();

// video.cpp
bool InitVideo();  // false, with the reason on stderr, when no picture can be made
void EndVideo();
void ComposeWindow();  // draws the picture letterboxed into the window
void ToggleFullScreen();

// text.cpp
void FreeFonts();

// audio.cpp
void InitAudio();
void EndAudio();
// How many of a sound's playback buffers are playing (for tests).
int PlayingBuffers(int sound);

// input.cpp
void InitInput();
void EndInput();
void HandleDeviceEvent(const SDL_Event& event);
void ReadLiveInput();  // takes this frame's keyboard and pad state

// pacing.cpp
void StartPacing();
void ReanchorPacing();
void PaceAndPresent();  // waits for the frame's time, then shows it
void EndPacing();       // writes the frame log if one was asked for
