// The replay viewer's requests: the viewer's keys while a replay is watched,
// and the page's controls (system_web.cpp), queued for the program.

#include <SDL.h>

#include "platform/sdl/platform_state.h"
#include "platform/shell.h"

namespace {

constexpr int kQueued = 16;  // more requests between two frames are dropped

struct ViewerState {
  bool watching = false;
  ViewerRequest queue[kQueued] = {};
  int first = 0;
  int count = 0;
};
ViewerState viewer;

}  // namespace

void WatchReplay(bool watching) {
  viewer = {};
  viewer.watching = watching;
}

void QueueViewerRequest(ViewerCommand command, int64_t value) {
  if (!viewer.watching || viewer.count == kQueued) return;
  viewer.queue[(viewer.first + viewer.count++) % kQueued] = {command, value};
}

bool TakeViewerRequest(ViewerRequest* request) {
  if (viewer.count == 0) return false;
  *request = viewer.queue[viewer.first];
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
