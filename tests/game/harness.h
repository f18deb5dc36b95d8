// Drives the real frame loop headless, one frame at a time, with scripted
// keys and a scripted clock.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/platform.h"

// Scripted physical input: keyboard scan codes held and pad 1 bits.
struct Held {
  std::initializer_list<int> keys = {};
  int pad = 0;
};

// Runs frames of the game. Construction resets the whole game to program start.
class Harness {
 public:
  explicit Harness(int first_stage = 0);

  // One frame with `held` held. Returns the frame loop's answer.
  bool Frame(Held held = {});
  void Frames(int count, Held held = {});

  // From the title, presses X twice (title, instructions) so a run starts in
  // the second press's frame.
  void StartRun();
  // Starts a run and plays the 200 intro frames, so the next frame is the
  // first play frame (stage_frame 0) of stage `stage_index`.
  void StartPlay(int stage_index);

  // The calls recorded in the last frame, formatted as in the trace.
  std::vector<std::string> Draws() const;
  std::vector<std::string> Sounds() const;

  int64_t clock_seconds = 1000;  // the scripted calendar clock
};
