/*
 * Turns the viewer's requests into a pause, a speed or a frame to seek, and tells the run how many
 * frames a tick plays. The run applies the waiting requests first, and asks for a count only while
 * no target is set.
 */
#include "shell/replay_viewer.h"

#include <algorithm>

namespace {

constexpr int kNoteTicks = 120;  // 2 seconds

}  // namespace

const char* ViewerSpeedName(int speed) {
  return VIEWER_SPEEDS[std::clamp(speed, 0, VIEWER_SPEED_COUNT - 1)].name;
}

void ApplyViewerRequest(Viewer* viewer, const ViewerRequest& request, int64_t shown, int64_t last) {
  // A step back from frame 0 asks for -1 and gets 0, so a seek is not mistaken for "none".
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
  // Each call uses up a tick of the note, so call this once per tick.
  if (viewer->note_ticks > 0) --viewer->note_ticks;
  return viewer->paused || viewer->speed != VIEWER_NORMAL_SPEED || viewer->note_ticks > 0;
}

int ViewerFramesThisTick(Viewer* viewer) {
  if (viewer->paused) return 0;
  const ViewerSpeed& speed = VIEWER_SPEEDS[viewer->speed];
  // At "1/4" three calls give 0 and the fourth gives 1; at "1" the first call already passes.
  if (++viewer->slow_ticks < speed.ticks_per_frame) return 0;
  viewer->slow_ticks = 0;
  return speed.frames_per_tick;
}
