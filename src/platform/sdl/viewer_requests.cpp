// The replay viewer's requests: the viewer's keys and pad buttons while a
// replay is watched, and the page's controls (system_web.cpp), queued for
// the program.

#include <SDL.h>

#include <cstdio>

#include "platform/sdl/platform_state.h"
#include "platform/sdl/settings.h"
#include "platform/shell.h"

namespace {

// Turns keys and pad buttons into viewer commands by table lookup and holds them in a first-in,
// first-out ring until the program takes them. Both handlers put their commands in through
// QueueViewerRequest, which ignores them unless WatchReplay has turned watching on. The pad's
// table also supplies the button names for the line of help, so a changed row changes the button
// and its label together.
constexpr int kQueued = 16;  // more requests between two frames are dropped

struct ViewerState {
  bool watching = false;
  ViewerRequest queue[kQueued] = {};
  int first = 0;
  int count = 0;
};
ViewerState viewer;

// The pad's: A pauses, the d-pad's left and right step, the shoulders slow
// and speed.
constexpr struct {
  SDL_GameControllerButton button;
  ViewerCommand command;
} kViewerButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, ViewerCommand::Pause},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, ViewerCommand::StepBack},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, ViewerCommand::StepForward},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ViewerCommand::Slower},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, ViewerCommand::Faster},
};

// The table read backwards, for the help line. A command without a row, such as ToStart or Seek,
// gives the invalid button.
SDL_GameControllerButton ViewerButton(ViewerCommand command) {
  for (const auto& entry : kViewerButtons) {
    if (entry.command == command) return entry.button;
  }
  return SDL_CONTROLLER_BUTTON_INVALID;
}

}  // namespace

// Clears the requests still waiting too, also when called with the same value again.
void WatchReplay(bool watching) {
  viewer = {};
  viewer.watching = watching;
}

void QueueViewerRequest(ViewerCommand command, int64_t value) {
  if (!viewer.watching || viewer.count == kQueued) return;
  viewer.queue[(viewer.first + viewer.count++) % kQueued] = {command, value};
}

// The oldest request comes first; with none waiting, `*request` is left as it was.
bool TakeViewerRequest(ViewerRequest* request) {
  if (viewer.count == 0) return false;
  *request = viewer.queue[viewer.first];
  // Wraps at the end of the ring: after slot 15 comes slot 0.
  viewer.first = (viewer.first + 1) % kQueued;
  --viewer.count;
  return true;
}

bool HandleViewerKey(int key) {
  static constexpr struct {
    SDL_Keycode key;
    ViewerCommand command;
  } kKeys[] = {
      {SDLK_SPACE, ViewerCommand::Pause},         {SDLK_COMMA, ViewerCommand::StepBack},
      {SDLK_PERIOD, ViewerCommand::StepForward},  {SDLK_LEFTBRACKET, ViewerCommand::Slower},
      {SDLK_RIGHTBRACKET, ViewerCommand::Faster}, {SDLK_HOME, ViewerCommand::ToStart},
      {SDLK_END, ViewerCommand::ToEnd},
  };
  if (!viewer.watching) return false;
  for (const auto& entry : kKeys) {
    if (entry.key != key) continue;
    QueueViewerRequest(entry.command, 0);
    return true;
  }
  return false;
}

// Like the keys: false leaves the button unclaimed, true claims it even if the queue was full.
bool HandleViewerButton(int button) {
  if (!viewer.watching) return false;
  for (const auto& entry : kViewerButtons) {
    if (entry.button != button) continue;
    QueueViewerRequest(entry.command, 0);
    return true;
  }
  return false;
}

// Text that does not fit is cut to `size`, its ending zero included. ShowViewer passes the rest of
// its buffer: after 30 characters and a newline, 161 of 192 bytes.
void ViewerControlsLine(bool pad, char* line, size_t size) {
  if (!pad) {
    std::snprintf(line, size, "SPACE: PAUSE   , .: STEP   [ ]: SPEED   HOME END: FIRST LAST");
    return;
  }
  std::snprintf(line, size, "%s: PAUSE   %s %s: STEP   %s %s: SPEED",
                ButtonLabel(ViewerButton(ViewerCommand::Pause)),
                ButtonLabel(ViewerButton(ViewerCommand::StepBack)),
                ButtonLabel(ViewerButton(ViewerCommand::StepForward)),
                ButtonLabel(ViewerButton(ViewerCommand::Slower)),
                ButtonLabel(ViewerButton(ViewerCommand::Faster)));
}
