#include "platform/sdl/tick_pacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr double kPeriod = TickPacer::kFramePeriod;

struct Played {
  int frames = 0;
  int ticks = 0;
  bool two_in_a_row_skipped = false;  // at 60 Hz every animation frame should run one
  bool ahead = false;                 // more frames than the wall clock allows
};

// Animation frames at `hz` from `start` for `seconds`, each shown up to
// `jitter` seconds early or late (a fixed pseudo-random pattern).
Played Play(TickPacer& pacer, double start, double hz, double seconds, double jitter) {
  Played played;
  uint32_t seed = 12345;
  bool skipped = false;
  for (int i = 1; i / hz <= seconds; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double offset = jitter * ((seed >> 8) / 8388608.0 - 1.0);  // -jitter..jitter
    const double now = start + i / hz + offset;
    const bool due = pacer.FrameDue(now);
    played.frames += due;
    ++played.ticks;
    if (!due && skipped) played.two_in_a_row_skipped = true;
    skipped = !due;
    // The first frame runs at the start; after that one per period, at
    // most a quarter period early.
    if (played.frames > 1 + (now - start) / kPeriod + TickPacer::kEarly / kPeriod + 1e-9) {
      played.ahead = true;
    }
  }
  return played;
}

TEST(TickPacerTest, SixtyFramesPerSecondAtAnyRefreshRate) {
  struct Case {
    double hz, jitter;
    int min_frames, max_frames;
  };
  // Ten seconds of animation frames: 600 game frames, and the one that
  // Start allows at once where the display is fast enough to run it.
  const Case cases[] = {
      {60, 0, 600, 601},  {60, 0.002, 599, 601},  {59.94, 0, 599, 600}, {75, 0, 600, 601},
      {120, 0, 600, 601}, {120, 0.001, 599, 601}, {144, 0, 599, 601},   {240, 0.0005, 599, 601},
  };
  for (const Case& c : cases) {
    TickPacer pacer;
    pacer.Start(50.0);
    const Played played = Play(pacer, 50.0, c.hz, 10.0, c.jitter);
    EXPECT_GE(played.frames, c.min_frames) << c.hz << " Hz, jitter " << c.jitter;
    EXPECT_LE(played.frames, c.max_frames) << c.hz << " Hz, jitter " << c.jitter;
    EXPECT_FALSE(played.ahead) << c.hz << " Hz, jitter " << c.jitter;
    if (c.hz <= 60) {
      EXPECT_FALSE(played.two_in_a_row_skipped) << c.hz << " Hz";
    }
  }
}

TEST(TickPacerTest, AfterAStallTheGameGoesOnAtItsPace) {
  TickPacer pacer;
  pacer.Start(0.0);
  Play(pacer, 0.0, 120, 1.0, 0);
  // Half a second without animation frames (a hidden tab), then 120 Hz again:
  // at most one frame is caught up.
  const Played after = Play(pacer, 1.5, 120, 1.0, 0);
  EXPECT_GE(after.frames, 60);
  EXPECT_LE(after.frames, 61);
}

TEST(TickPacerTest, StartRunsAFrameAtOnce) {
  TickPacer pacer;
  pacer.Start(3.0);
  EXPECT_TRUE(pacer.FrameDue(3.0));
  EXPECT_FALSE(pacer.FrameDue(3.0 + kPeriod / 2));
  EXPECT_TRUE(pacer.FrameDue(3.0 + kPeriod));
}

// Ticks from timers set for UntilDue (a page whose picture stands still)
// each run a frame, late ones included, at 60 frames a second.
TEST(TickPacerTest, TimersSetForTheNextFrameEachRunOne) {
  for (const double late : {0.0, 0.0004, 0.004}) {
    SCOPED_TRACE(late);
    TickPacer pacer;
    pacer.Start(0.0);
    double now = 0.0;
    for (int tick = 0; tick < 600; ++tick) {
      now += std::ceil(pacer.UntilDue(now) * 1000) / 1000 + late;  // whole milliseconds
      EXPECT_TRUE(pacer.FrameDue(now)) << "tick " << tick;
    }
    // The first frame runs at the start; lateness is not added up.
    EXPECT_NEAR(now, 599 * kPeriod, late + 0.0011);
  }
}

}  // namespace
