#include "platform/sdl/frame_pacer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPeriod = FramePacer::kFramePeriod;

// Runs `frames` frames on a fake clock: each frame the game works for
// `work` seconds, waits as the pacer says and, when the retrace paces, is
// shown `retrace` seconds after the previous one. Frames that are not
// `shown` wait as the pacer says and no retrace. Returns the clock.
double RunFrames(FramePacer& pacer, double now, int frames, double work, double retrace = 0,
                 bool* fell_back = nullptr, bool shown = true) {
  for (int i = 0; i < frames; ++i) {
    now += work;
    now += pacer.WaitBefore(now, shown);
    if (!shown) {
      pacer.FrameNotShown(now);
      continue;
    }
    if (pacer.mode() == FramePacer::Mode::Retrace) now = std::ceil(now / retrace) * retrace;
    const bool fell = pacer.FrameShown(now);
    if (fell_back && fell) *fell_back = true;
  }
  return now;
}

TEST(FramePacerTest, TimerShowsSixtyFramesPerSecondWithoutRetrace) {
  // No refresh rate known (Xvfb), or a display that is not 60 Hz (144 Hz).
  FramePacer pacer;
  pacer.Start(100.0, false);
  const double end = RunFrames(pacer, 100.0, 600, 0.004);
  EXPECT_NEAR(end - 100.0, 10.0, 1e-9);
}

TEST(FramePacerTest, LateFramesAreCaughtUpOnTheSameGrid) {
  FramePacer pacer;
  pacer.Start(0.0, false);
  double now = RunFrames(pacer, 0.0, 10, 0.001);
  now = RunFrames(pacer, now, 1, 0.040);  // 2.4 frames late: within the catch-up limit
  EXPECT_DOUBLE_EQ(pacer.WaitBefore(now), 0.0);
  now = RunFrames(pacer, now, 9, 0.001);
  EXPECT_NEAR(now, 20 * kPeriod, 1e-9);  // back on the grid of frame times
}

TEST(FramePacerTest, AStallReanchorsInsteadOfRacing) {
  FramePacer pacer;
  pacer.Start(0.0, false);
  double now = RunFrames(pacer, 0.0, 10, 0.001);
  now += 1.0;  // a window drag: a second without frames
  pacer.FrameShown(now);
  EXPECT_NEAR(pacer.WaitBefore(now), kPeriod, 1e-9);  // one period from now, no burst
}

TEST(FramePacerTest, PauseReanchors) {
  FramePacer pacer;
  pacer.Start(0.0, false);
  const double before = RunFrames(pacer, 0.0, 30, 0.001);
  pacer.Reanchor(before + 5.0);
  EXPECT_NEAR(pacer.WaitBefore(before + 5.0), kPeriod, 1e-9);
  const double after = RunFrames(pacer, before + 5.0, 60, 0.001);
  EXPECT_NEAR(after - (before + 5.0), 1.0, 1e-9);
}

TEST(FramePacerTest, RetraceKeepsPacingOnlyWhenItRunsAtSixtyHertz) {
  struct Case {
    double retrace;
    bool keeps_retrace;
  };
  const Case cases[] = {
      {1 / 60.0, true},    // 60 Hz
      {1 / 59.94, true},   // NTSC-style 59.94 Hz
      {0.016, false},      // a retrace simulated with whole milliseconds: 62.5 Hz
      {1 / 144.0, false},  // a 144 Hz display that said 60
      {1 / 30.0, false},   // a retrace that misses every other one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(1 / c.retrace);
    FramePacer pacer;
    pacer.Start(0.0, true);
    bool fell_back = false;
    double now =
        RunFrames(pacer, 0.0, 3 * FramePacer::kRetraceWindow, 0.001, c.retrace, &fell_back);
    EXPECT_EQ(fell_back, !c.keeps_retrace);
    if (c.keeps_retrace) continue;
    // From then on the timer paces at 60 frames a second.
    const double start = now;
    now = RunFrames(pacer, now, 60, 0.001);
    EXPECT_NEAR(now - start, 1.0, 1e-9);
  }
}

TEST(FramePacerTest, PauseDoesNotCountAsASlowRetrace) {
  FramePacer pacer;
  pacer.Start(0.0, true);
  bool fell_back = false;
  double now = RunFrames(pacer, 0.0, 30, 0.001, kPeriod, &fell_back);
  now += 5.0;
  pacer.Reanchor(now);
  RunFrames(pacer, now, 2 * FramePacer::kRetraceWindow, 0.001, kPeriod, &fell_back);
  EXPECT_FALSE(fell_back);
  EXPECT_EQ(pacer.mode(), FramePacer::Mode::Retrace);
}

// Frames that show nothing new are not presented, so no retrace waits for
// them: the timer paces them at 60 a second, and the shown frames on either
// side of them do not count as a slow retrace.
TEST(FramePacerTest, FramesNotShownKeepSixtyFramesPerSecond) {
  for (const bool retrace : {false, true}) {
    SCOPED_TRACE(retrace ? "retrace" : "timer");
    FramePacer pacer;
    pacer.Start(0.0, retrace);
    bool fell_back = false;
    double now = RunFrames(pacer, 0.0, 30, 0.001, kPeriod, &fell_back);
    const double start = now;
    now = RunFrames(pacer, now, 120, 0.001, kPeriod, &fell_back, false);
    EXPECT_NEAR(now - start, 2.0, 0.5 * kPeriod);
    for (int i = 0; i < 2 * FramePacer::kRetraceWindow; ++i) {
      now = RunFrames(pacer, now, 1, 0.001, kPeriod, &fell_back, i % 3 == 0);
    }
    EXPECT_FALSE(fell_back);
    EXPECT_EQ(pacer.mode(), retrace ? FramePacer::Mode::Retrace : FramePacer::Mode::Timer);
    const double mixed = now;
    now = RunFrames(pacer, now, 60, 0.001, kPeriod, &fell_back, false);
    EXPECT_NEAR(now - mixed, 1.0, 0.5 * kPeriod);
  }
}

}  // namespace
