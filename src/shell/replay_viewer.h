// The replay viewer: pause, speed, steps and seeks over a replay being
// watched in a window. It decides which frames each tick of the display
// runs; the run (run.cpp) runs them, sought frames unseen and unheard.
#pragma once

#include <cstdint>
#include <iterator>

#include "platform/shell.h"

// The speeds, slowest first: a frame every 4 or 2 ticks, 1, 2 or 4 each
// tick, or all that time allows. A request's speed is an index into these.
struct ViewerSpeed {
  const char* name;     // in the line over the picture, and told to the page
  const char* label;    // in the page's list of speeds
  int ticks_per_frame;  // a frame every this many ticks of the display
  int frames_per_tick;  // frames in such a tick; -1: all that time allows
};
// clang-format off
inline constexpr ViewerSpeed VIEWER_SPEEDS[] = {
    // name  label      ticks a frame  frames a tick
    {"1/4",  "¼×",       4,             1},
    {"1/2",  "½×",       2,             1},
    {"1",    "1×",       1,             1},
    {"2",    "2×",       1,             2},
    {"4",    "4×",       1,             4},
    {"MAX",  "fastest",  1,             -1},
};
// clang-format on
inline constexpr int VIEWER_SPEED_COUNT = static_cast<int>(std::size(VIEWER_SPEEDS));
inline constexpr int VIEWER_NORMAL_SPEED = 2;
inline constexpr int VIEWER_FASTEST = VIEWER_SPEED_COUNT - 1;

struct Viewer {
  bool on = false;  // a replay is being watched
  bool paused = false;
  int speed = VIEWER_NORMAL_SPEED;
  int slow_ticks = 0;      // ticks since the last frame, at a slow speed
  int64_t target = -1;     // the frame to run up to and show next; -1: none
  bool hand_over = false;  // the player takes over at the frame shown
  int note_ticks = 0;      // ticks the viewer's state stays noted after a request
};

// The name of speed `speed` ("1/4" to "MAX"); out of range, the nearest.
const char* ViewerSpeedName(int speed);

// Takes a request while `shown` (the frame run last; -1 before the first)
// is on show, in a replay whose last frame is `last`.
void ApplyViewerRequest(Viewer* viewer, const ViewerRequest& request, int64_t shown, int64_t last);

// Whether the viewer's state is worth a note over the picture this tick:
// paused, at another speed than 1, or asked something in the last 2 seconds.
bool ViewerNoted(Viewer* viewer);

// How many frames this tick runs when no frame is sought: 0 while paused or
// between the frames of a slow speed; -1 at the fastest, as many as time
// allows.
int ViewerFramesThisTick(Viewer* viewer);
