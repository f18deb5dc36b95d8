// Demos: recorded input, frame by frame, that plays back to the same game.
//
// The text format (one statement per line, '#' starts a comment):
//
//   rungs-demo 1          the header, the first line that is not blank or a comment
//   N KEYS                from frame N on, the keys held are KEYS: '-' for none, or
//                         names joined by '+': X C UP DOWN LEFT RIGHT NUM8 NUM2 NUM4
//                         NUM6 (keyboard), PAD_UP PAD_DOWN PAD_LEFT PAD_RIGHT PAD_3 (pad 1)
//   N clock S             from frame N on, the calendar clock reads S seconds at
//                         frame N and one second more every 60 frames
//   N quit                the window is closed at the start of frame N
//
// Frame numbers start at 0 and never go back; nothing may follow `quit`.
// Without a clock line the clock starts at 0. The last frame of a demo is the
// one before its `quit`, or the frame of its last line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

struct DemoEvent {
  enum Kind { Keys, Clock };
  int frame = 0;
  Kind kind = Keys;
  FrameInput input{};   // Keys
  int64_t seconds = 0;  // Clock
};

struct Demo {
  std::vector<DemoEvent> events;  // in frame order
  int quit_frame = -1;            // -1: no quit line
  int last_frame = -1;            // the last frame the demo covers
};

// Parses `text` (read from `path`, named in messages). On a fault returns
// false and sets `error` to "PATH:LINE: what is wrong".
bool ParseDemo(const std::string& text, const std::string& path, Demo* demo, std::string* error);
bool LoadDemo(const std::string& path, Demo* demo, std::string* error);

// Follows a demo frame by frame during playback.
class DemoPlayer {
 public:
  explicit DemoPlayer(const Demo& demo) : demo_(demo) {}
  // Advances to `frame` (called with 0, 1, 2, ...); fills the input and the
  // clock of that frame.
  void Seek(int frame);
  const FrameInput& input() const { return input_; }
  int64_t seconds() const { return seconds_; }

 private:
  const Demo& demo_;
  size_t next_ = 0;
  FrameInput input_{};
  int clock_frame_ = 0;
  int64_t clock_seconds_ = 0;
  int64_t seconds_ = 0;
};

// Writes the input of a live game as a demo. Lines are kept in memory and
// written at the end.
class DemoRecorder {
 public:
  DemoRecorder();
  // The input and clock the game saw in `frame`.
  void Record(int frame, const FrameInput& input, int64_t seconds);
  // Appends the quit line and writes the file. False when it cannot be written.
  bool Finish(const std::string& path, int quit_frame);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  FrameInput last_input_{};
  bool have_input_ = false;
  bool have_clock_ = false;
  int clock_frame_ = 0;
  int64_t clock_seconds_ = 0;
};

// The clock a demo's rule gives at `frame` for a clock line (frame0, seconds0).
inline int64_t DemoClockAt(int frame0, int64_t seconds0, int frame) {
  return seconds0 + (frame - frame0) / 60;
}
