// The program: start-up, the frame loop with demos, traces and screenshots,
// and shut-down. Returns the process's exit code.
#pragma once

#include <cstdint>

#include "shell/options.h"

int RunProgram(int argc, const char* const* argv);

// How the frames of a run came to an end.
enum class RunEnd {
  DemoEnd,  // a headless run played its demo's last frame
  Quit,     // the window was closed, or the demo's quit line came
  Signal,   // an interrupt or termination signal came
};

// What a program that watches a run is told: each frame as it is done, then
// how many ran and how they ended.
struct RunWatch {
  // Called after every frame that ran, with the frame's number, with the game
  // state as the frame left it.
  void (*frame_done)(int64_t frame, void* context) = nullptr;
  void* context = nullptr;
  // Set at the end of the frames; `ran` stays false when the program ended
  // before them (a faulty demo, a file that cannot be written).
  bool ran = false;
  int64_t frames = 0;
  RunEnd end = RunEnd::DemoEnd;
};

// The same run with the options given rather than parsed (no --help or
// --version); `watch` may be null.
int RunWithOptions(const Options& options, RunWatch* watch);
