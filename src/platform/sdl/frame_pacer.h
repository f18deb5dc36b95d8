// When each frame is shown, so that the game runs 60 frames per wall-clock
// second whatever the display's refresh rate. Pure decisions over times in
// seconds that the caller reads from a steady clock.
//
// Two ways of pacing:
// - Timer: a deadline that moves on by exactly 1/60 s per frame. A frame
//   that comes a little late is caught up by the next ones; one that comes
//   several frames late (a stall, a window drag) re-anchors the deadline
//   instead of racing through the missed frames.
// - Retrace: on a 60 Hz display the retrace wait itself paces the frames.
//   The shown intervals are watched, and when they are not ~1/60 s the
//   pacer falls back to the timer for good.
// A frame whose picture is the one on show already is not shown again: it
// waits for its time by the timer, whichever way the shown frames are paced.
#pragma once

#include "platform/platform.h"

class FramePacer {
 public:
  static constexpr double kFramePeriod = 1.0 / FRAMES_PER_SECOND;
  // Later than this many frames, the deadline is re-anchored.
  static constexpr int kMaxLateFrames = 4;
  // Frames over which the retrace's intervals are judged.
  static constexpr int kRetraceWindow = FRAMES_PER_SECOND;
  // Median interval that counts as a 60 Hz retrace (59.94 Hz included).
  static constexpr double kRetraceMin = 0.0164, kRetraceMax = 0.0170;

  enum class Mode { Timer, Retrace };

  // Starts pacing at `now`; `retrace_at_60` when the display says it
  // refreshes at 60 Hz and the frames are shown with the retrace wait.
  void Start(double now, bool retrace_at_60);
  // Seconds to wait before the next frame's time: before showing it (0 when
  // the retrace paces), or before going on without showing it.
  double WaitBefore(double now, bool shown = true) const;
  // To be called right after a frame was shown. Returns true once, when the
  // retrace has turned out not to pace at 60 Hz: the caller then switches the
  // retrace wait off, and the timer paces from here on.
  bool FrameShown(double now);
  // To be called at the time of a frame that was not shown.
  void FrameNotShown(double now);
  // Starts afresh after a pause: the next frame is due one period from now.
  void Reanchor(double now);

  Mode mode() const { return mode_; }
  double deadline() const { return deadline_; }

 private:
  // The timer's next deadline after a frame at `now`.
  void NextDeadline(double now);

  Mode mode_ = Mode::Timer;
  // The next frame's time by the timer (under the retrace, for a frame that
  // is not shown).
  double deadline_ = 0;
  double last_shown_ = -1;  // < 0: no interval to measure yet
  double intervals_[kRetraceWindow] = {};
  int interval_count_ = 0;
};
