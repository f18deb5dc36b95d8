// The desktops' window: the program scales the picture to the window's
// pixels itself (video.cpp) and SDL switches full screen, so there is
// nothing for the system to do here.

#include "platform/sdl/system.h"

bool SystemScalesWindow() {
  return false;
}

void UseWholeScale(bool) {}

void ToggleSystemFullScreen() {}

bool SystemFullScreen() {
  return false;
}
