/*
 * Keeps a running balance of owed wall time, which Start seeds with one period and FrameDue
 * spends.
 */
#include "platform/sdl/tick_pacer.h"

void TickPacer::Start(double now) {
  last_ = now;
  owed_ = kFramePeriod;
}

bool TickPacer::FrameDue(double now) {
  if (now > last_) owed_ += now - last_;
  last_ = now;
  if (owed_ > kMaxOwed) owed_ = kMaxOwed;
  if (owed_ < kFramePeriod - kEarly) return false;
  // After an early frame this goes below zero, by a quarter period at most, so earliness never
  // adds frames.
  owed_ -= kFramePeriod;
  return true;
}

double TickPacer::UntilDue(double now) const {
  const double owed = owed_ + (now > last_ ? now - last_ : 0);
  return owed >= kFramePeriod ? 0 : kFramePeriod - owed;
}
