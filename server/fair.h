// What makes a run fair beyond its replay: a clock drawn at random for its
// ticket and anchored at the frame its game starts, keys that are not a
// listed run's, and frames that came at the game's pace while it was played.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "shell/demo.h"
#include "store.h"

// The hazards' draw repeats after 2^17 seconds (36.4 hours): two clocks that
// far apart give the same game. A run's clock class is its clock modulo this.
inline constexpr int64_t CLOCK_CLASS_SECONDS = 131072;
// A ticket's clock leaves two hours, a run's longest life, before the
// latest second the game's clock may read.
inline constexpr int64_t DRAWN_CLOCK_MAX = LATEST_CLOCK_SECONDS - 7200;

// The game's pace: 60 frames a second.
inline constexpr double PACE_FRAMES_PER_SECOND = 60.0;
// A report, or the run, may be this much ahead of real time (a clock read a
// little early, a frame shown late) and this many frames more.
inline constexpr double PACE_AHEAD_FACTOR = 1.02;
inline constexpr int64_t PACE_AHEAD_FRAMES = 60;
// A run is slowed when its game time falls short of the time it was played
// (less its pauses) by more than this share, and this many seconds more
// (see docs/performance.md for the figures they were set from).
inline constexpr double PACE_TOLERANCE = 0.15;
inline constexpr double PACE_SLACK_SECONDS = 2.0;

// SHA-256 of `bytes`, in 64 hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);
// `count` bytes from the system's random source (getrandom), in hexadecimal.
std::string RandomHex(size_t count);
// A clock drawn from the system's random source, uniform over
// 0 ..= DRAWN_CLOCK_MAX.
int64_t DrawClock();

// The digest of what a demo plays up to and with `frame`: its high-score
// table and the keys and clock of every frame, in a canonical form (a line
// that repeats the keys held, or a comment, changes nothing), so that a
// demo and every cut of it (DemoRecorder::CopyUpTo) agree up to the cut.
std::string DemoDigestUpTo(const Demo& demo, int64_t frame);
// DemoDigestUpTo at each of `frames` (in rising order), in one pass.
std::vector<std::string> DemoDigests(const Demo& demo, const std::vector<int64_t>& frames);
// The run's copy key: its clock class and the keys held in each frame from
// `start` (the frame its game starts) to `end`, frames counted from `start`.
// Two runs with one key play the same game.
std::string CopyKey(const Demo& demo, int64_t start, int64_t end, int64_t clock);

// What the reports of a run's ticket say of its pace.
struct Pace {
  std::string error;  // why the run is refused; empty when it is not
  double game_seconds = 0;
  double wall_seconds = 0;
  double paused_seconds = 0;
  bool slowed = false;
};

// Judges the pace of the run `demo`, whose game starts at `start`, from the
// reports of its ticket (issued at `issued_ms`) in the order they came, the
// run coming in at `arrived_ms`.
Pace JudgePace(const Demo& demo, int64_t start, const std::vector<ProgressReport>& reports,
               int64_t issued_ms, int64_t arrived_ms);
