// The null backend's state: whether it is started, and the input of the
// frame.
#pragma once

#include "platform/shell.h"

struct NullPlatform {
  bool running = false;   // between PlatformInit and PlatformEnd
  bool quit = false;      // RequestQuit was called
  FrameInput input = {};  // what this frame's reads return: nothing held, or a demo's
  const FrameInput* scripted = nullptr;
  // Whether the game stands still (a program's checks set it); the watch is
  // told by the next ProcessWindowMessages when it changed. The frames run
  // all the same.
  bool still = false;
  bool told_still = false;
  StandStillWatch still_watch = nullptr;
  void* still_watch_context = nullptr;
};

extern NullPlatform null_platform;

// assets.cpp: forgets every picture, sound and font loaded.
void ForgetAssets();
