// What the null backend's units share: whether it is started, and its
// configuration.
#pragma once

#include "platform/shell.h"

struct NullPlatform {
  PlatformConfig config;
  bool running = false;  // between PlatformInit and PlatformEnd
  bool quit = false;     // RequestQuit was called
};

extern NullPlatform null_platform;

// assets.cpp: forgets every picture, sound and font loaded.
void ForgetAssets();
