// The replay viewer's requests: the viewer's keys while a replay is watched,
// and the page's controls (system_web.cpp), queued for the program.

#include <SDL.h>

#include "platform/sdl/platform_state.h"
#include "platform/shell.h"

namespace {

// Keeps the requests made while a replay is watched in a first-in, first-out ring. Keys are turned
// into commands and go in through the same function that takes a command with a value; the program
// takes them out one at a time. Each switch of watching empties the ring, so no request carries
// over into the next replay.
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
  // The slot behind the newest request, wrapped: first 14 and count 3 give 17 % 16 = 1, and count
  // becomes 4.
  viewer.queue[(viewer.first + viewer.count++) % kQueued] = {command, value};
}

bool TakeViewerRequest(ViewerRequest* request) {
  if (viewer.count == 0) return false;
  *request = viewer.queue[viewer.first];
  viewer.first = (viewer.first + 1) % kQueued;
  --viewer.count;
  return true;
}

// True means the key is the viewer's, even when a full queue dropped its request.
bool HandleViewerKey(int key) {
  if (!viewer.watching) return false;
  switch (key) {
    case SDLK_SPACE:
      QueueViewerRequest(ViewerCommand::Pause, 0);
      return true;
    case SDLK_COMMA:
      QueueViewerRequest(ViewerCommand::StepBack, 0);
      return true;
    case SDLK_PERIOD:
      QueueViewerRequest(ViewerCommand::StepForward, 0);
      return true;
    case SDLK_LEFTBRACKET:
      QueueViewerRequest(ViewerCommand::Slower, 0);
      return true;
    case SDLK_RIGHTBRACKET:
      QueueViewerRequest(ViewerCommand::Faster, 0);
      return true;
    case SDLK_HOME:
      QueueViewerRequest(ViewerCommand::ToStart, 0);
      return true;
    case SDLK_END:
      QueueViewerRequest(ViewerCommand::ToEnd, 0);
      return true;
    default:
      return false;
  }
}
