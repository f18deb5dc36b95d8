// Which of the browser's animation frames run a game frame. The browser
// calls the frame loop at the display's rate (60, 120, 144 Hz or any other);
// the game still runs 60 frames per wall-clock second, one frame or none per
// animation frame, never faster. Pure decisions over times in seconds that
// the caller reads from a steady clock.
//
// The wall time since the last animation frame is added to what the game is
// owed. An animation frame that owes a game frame runs one and pays a
// period; it may come a quarter period early, since animation frames do not
// come exactly on time (on a 60 Hz display every one of them then runs a
// frame). What is owed never exceeds two periods, so after a stall or a
// hidden tab the game goes on at its pace instead of racing to catch up.
#pragma once

#include "platform/platform.h"

class TickPacer {
 public:
  static constexpr double kFramePeriod = 1.0 / FRAMES_PER_SECOND;
  static constexpr double kEarly = kFramePeriod / 4;
  static constexpr double kMaxOwed = 2 * kFramePeriod;

  // Starts at `now`, also after a pause: the next animation frame runs a
  // game frame.
  void Start(double now);
  // Called at every animation frame: whether it runs a game frame.
  bool FrameDue(double now);
  // Seconds from `now` until a game frame is owed whole, for a tick set to
  // come then (by a timer, not an animation frame).
  double UntilDue(double now) const;

 private:
  double last_ = 0;
  double owed_ = 0;
};
