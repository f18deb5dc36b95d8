// The files the user named for a run's results: the trace (--trace), the
// recording (--record) and the screenshots (--screenshot). All of them are
// opened or checked before the first frame, so a path that cannot be
// written is told at once, not after a whole game.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/demo.h"
#include "shell/options.h"
#include "shell/trace.h"

struct Outputs {
  TraceWriter trace;
  std::optional<DemoRecorder> recorder;
  std::vector<bool> shot_taken;  // per --screenshot
  bool failed = false;           // something named could not be written

  // Opens or checks every file named for this run's results; `demo_path` is
  // the demo being played, which none of them may name. A recording starts
  // with the table the game starts with, `scores`. False, with the message
  // told, when one cannot be written.
  bool Open(const Options& options, const std::string& demo_path, const DemoScores& scores);
  // After `frame` has run: its trace line and its screenshots.
  void FrameDone(const Options& options, int64_t frame);
  // After the last frame (`end_frame` is the first that did not run).
  void Close(const Options& options, int64_t end_frame);
};
