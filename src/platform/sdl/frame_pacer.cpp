#include "platform/sdl/frame_pacer.h"

#include <algorithm>

void FramePacer::Start(double now, bool retrace_at_60) {
  mode_ = retrace_at_60 ? Mode::Retrace : Mode::Timer;
  Reanchor(now);
}

double FramePacer::WaitBefore(double now, bool shown) const {
  if (mode_ == Mode::Retrace && shown) return 0;
  return std::max(0.0, deadline_ - now);
}

void FramePacer::NextDeadline(double now) {
  deadline_ += kFramePeriod;
  if (now - deadline_ > kMaxLateFrames * kFramePeriod) deadline_ = now + kFramePeriod;
}

void FramePacer::FrameNotShown(double now) {
  NextDeadline(now);
  // Under the retrace, the time since the last shown frame is no retrace's.
  last_shown_ = -1;
}

bool FramePacer::FrameShown(double now) {
  if (mode_ == Mode::Timer) {
    NextDeadline(now);
    return false;
  }
  // A frame that is not shown waits one period from here: until about the
  // next retrace.
  deadline_ = now + kFramePeriod;
  const double last = last_shown_;
  last_shown_ = now;
  if (last < 0) return false;
  intervals_[interval_count_++] = now - last;
  if (interval_count_ < kRetraceWindow) return false;
  interval_count_ = 0;
  std::nth_element(intervals_, intervals_ + kRetraceWindow / 2, intervals_ + kRetraceWindow);
  const double median = intervals_[kRetraceWindow / 2];
  if (median >= kRetraceMin && median <= kRetraceMax) return false;
  mode_ = Mode::Timer;
  deadline_ = now + kFramePeriod;
  return true;
}

void FramePacer::Reanchor(double now) {
  deadline_ = now + kFramePeriod;
  last_shown_ = -1;
  interval_count_ = 0;
}
