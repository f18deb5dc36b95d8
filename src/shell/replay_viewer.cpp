#include "shell/replay_viewer.h"

#include <algorithm>

namespace {

// Frames a tick: a frame every 4 or 2 ticks, 1, 2 or 4 each tick, or all
// that time allows.
constexpr int kTicksPerFrame[VIEWER_SPEED_COUNT] = {4, 2, 1, 1, 1, 1};
constexpr int kFramesPerTick[VIEWER_SPEED_COUNT] = {1, 1, 1, 2, 4, -1};
constexpr int kNoteTicks = 120;  // 2 seconds
constexpr const char* kSpeedNames[VIEWER_SPEED_COUNT] = {"1/4", "1/2", "1", "2", "4", "MAX"};

}  // namespace

const char* ViewerSpeedName(int speed) {
  return kSpeedNames[std::clamp(speed, 0, VIEWER_SPEED_COUNT - 1)];
}

void ApplyViewerRequest(Viewer* viewer, const ViewerRequest& request, int64_t shown, int64_t last) {
  auto seek = [&](int64_t frame) { viewer->target = std::clamp<int64_t>(frame, 0, last); };
  switch (request.command) {
    case ViewerCommand::Pause:
      viewer->paused = !viewer->paused;
      break;
    case ViewerCommand::StepBack:
      viewer->paused = true;
      seek(shown - 1);
      break;
    case ViewerCommand::StepForward:
      viewer->paused = true;
      seek(shown + 1);
      break;
    case ViewerCommand::Slower:
      viewer->speed = std::max(viewer->speed - 1, 0);
      break;
    case ViewerCommand::Faster:
      viewer->speed = std::min(viewer->speed + 1, VIEWER_FASTEST);
      break;
    case ViewerCommand::ToStart:
      seek(0);
      break;
    case ViewerCommand::ToEnd:
      seek(last);
      break;
    case ViewerCommand::Seek:
      seek(request.value);
      break;
    case ViewerCommand::SetSpeed:
      viewer->speed = static_cast<int>(std::clamp<int64_t>(request.value, 0, VIEWER_FASTEST));
      break;
    case ViewerCommand::PlayFromHere:
      viewer->hand_over = true;
      break;
  }
  viewer->slow_ticks = 0;
  viewer->note_ticks = kNoteTicks;
}

bool ViewerNoted(Viewer* viewer) {
  if (viewer->note_ticks > 0) --viewer->note_ticks;
  return viewer->paused || viewer->speed != VIEWER_NORMAL_SPEED || viewer->note_ticks > 0;
}

int ViewerFramesThisTick(Viewer* viewer) {
  if (viewer->paused) return 0;
  if (++viewer->slow_ticks < kTicksPerFrame[viewer->speed]) return 0;
  viewer->slow_ticks = 0;
  return kFramesPerTick[viewer->speed];
}
