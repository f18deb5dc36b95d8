// Demos: recorded input, frame by frame, that plays back to the same game.
//
// The text format (one statement per line, '#' starts a comment):
//
//   rungs-demo 1          the header, the first line that is not blank or a comment
//   version V             the version of Rungs that recorded it (optional)
//   scores A B C D E      the high-score table the game started with (optional;
//                         else all 0), best first
//   N KEYS                from frame N on, the keys held are KEYS: '-' for none, or
//                         names joined by '+': X C UP DOWN LEFT RIGHT NUM8 NUM2 NUM4
//                         NUM6 (keyboard), PAD_UP PAD_DOWN PAD_LEFT PAD_RIGHT PAD_3 (pad 1)
//   N clock S             from frame N on, the calendar clock reads S seconds at
//                         frame N and one second more every 60 frames
//   N quit                the window is closed at the start of frame N
//
// A run for a board has its ticket's clock at the frame its game starts
// (the instructions' X: `F clock S`) and no clock line after F; the clock
// lines before F, on the title, may say anything, since nothing there draws
// from the clock. The board finds F by its replay and refuses a run anchored
// anywhere else; any other demo plays as it is.
//
// `version` and `scores` come at most once each, before the first frame line.
// Frame numbers run from 0 to DEMO_MAX_FRAME and never go back; clock seconds
// from 0 to DEMO_MAX_CLOCK_SECONDS; nothing may follow `quit`. Without a clock
// line the clock starts at 0. The last frame of a demo is the one before its
// `quit`, or the frame of its last line.
//
// A demo is UTF-8 text with lines of at most DEMO_MAX_LINE bytes. It is read
// as a stream, a line at a time, so a file that is not a demo is turned away
// within its first line, whatever its size.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

inline constexpr int64_t DEMO_MAX_FRAME = 2147483647;  // 2^31 - 1
inline constexpr int64_t DEMO_MAX_CLOCK_SECONDS = LATEST_CLOCK_SECONDS;
inline constexpr size_t DEMO_MAX_LINE = 1024;  // bytes, without the newline

struct DemoEvent {
  enum Kind { Keys, Clock };
  int64_t frame = 0;
  Kind kind = Keys;
  FrameInput input{};   // Keys
  int64_t seconds = 0;  // Clock
};

using DemoScores = std::array<int32_t, 5>;  // a high-score table, best first

struct Demo {
  std::string version;            // "" when the demo does not say
  DemoScores scores{};            // the table at frame 0
  std::vector<DemoEvent> events;  // in frame order
  int64_t quit_frame = -1;        // -1: no quit line
  int64_t last_frame = -1;        // the last frame the demo covers
};

// Reads a demo from text given in pieces of any size (a file's blocks, or a
// whole string). Every fault names the file and line: "PATH:LINE: what".
class DemoReader {
 public:
  explicit DemoReader(std::string path);
  // Takes the next piece of the text. False on a fault; then error() says it.
  bool Feed(std::string_view piece);
  // Ends the text and hands over the demo. False on a fault.
  bool Finish(Demo* demo);
  const std::string& error() const { return error_; }

 private:
  bool TakeLine(std::string_view line);
  bool TakeStartLine(std::string_view word, std::string_view rest);
  bool Fail(const std::string& what);

  std::string path_;
  std::string error_;
  Demo demo_;
  char line_[DEMO_MAX_LINE];
  size_t line_size_ = 0;
  int64_t line_number_ = 1;
  bool have_header_ = false;
  bool have_version_ = false;
  bool have_scores_ = false;
  int64_t last_frame_ = -1;
};

// Parses `text` (read from `path`, named in messages). On a fault returns
// false and sets `error` to "PATH:LINE: what is wrong".
bool ParseDemo(std::string_view text, const std::string& path, Demo* demo, std::string* error);
// Reads the demo file `path`. A file that cannot be read gives "PATH: what".
bool LoadDemo(const std::string& path, Demo* demo, std::string* error);

// Follows a demo frame by frame during playback.
class DemoPlayer {
 public:
  explicit DemoPlayer(const Demo& demo) : demo_(demo) {}
  // Advances to `frame` (called with 0, 1, 2, ...); fills the input and the
  // clock of that frame.
  void Seek(int64_t frame);
  const FrameInput& input() const { return input_; }
  int64_t seconds() const { return seconds_; }

 private:
  const Demo& demo_;
  size_t next_ = 0;
  FrameInput input_{};
  int64_t clock_frame_ = 0;
  int64_t clock_seconds_ = 0;
  int64_t seconds_ = 0;
};

// Writes the input of a live game as a demo, line by line as the game goes.
// Every second the file is flushed, and a frame without a new line gets one
// repeating the keys held, so that a game that is killed leaves a demo that
// plays up to its last second.
class DemoRecorder {
 public:
  // Writes to `file`, opened at `path` (closed in Finish), or keeps the text
  // in memory when `file` is null, up to `memory_limit` bytes (a recording
  // that would grow past it stops there, as a full disk stops a file). The
  // lines before the first frame (the header, `version`, `scores`) are
  // written and flushed at once: Healthy tells whether they could be.
  DemoRecorder(std::FILE* file, std::string path, const std::string& version,
               const DemoScores& scores, size_t memory_limit = 0);
  ~DemoRecorder();
  DemoRecorder(const DemoRecorder&) = delete;
  DemoRecorder& operator=(const DemoRecorder&) = delete;

  // Kept in memory: starts again from the lines before the first frame, with
  // the storage it has (a replay watched again from its start).
  void StartAgain(const std::string& version, const DemoScores& scores);
  // False, with the reason, once a write has failed.
  bool Healthy(std::string* reason) const;
  // The input and clock the game saw in `frame`.
  void Record(int64_t frame, const FrameInput& input, int64_t seconds);
  // The next frame recorded gets a clock line of its own, even where the
  // clock it saw is the one the lines before give (a board's run anchors
  // its clock at its game's start).
  void AnchorClock() { have_clock_ = false; }
  // Appends the quit line and closes the file. False when a write failed;
  // then `reason` says why and how far the file still plays.
  bool Finish(int64_t quit_frame, std::string* reason);
  // The text written so far, when kept in memory.
  const std::string& text() const { return text_; }
  // Copies the text kept in memory, cut to a demo whose last frame is
  // `frame` (the last frame recorded), into `out` (which keeps its storage).
  // False when the recording stopped before.
  bool CopyUpTo(int64_t frame, std::string* out) const;

 private:
  void WriteHeader(const std::string& version, const DemoScores& scores);
  void Write(const char* line);
  void Flush();
  void Fail(int error);

  std::FILE* file_;
  std::string path_;
  size_t memory_limit_;
  int write_error_ = 0;      // errno of the first failed write; nothing is written after it
  long kept_size_ = 0;       // the bytes of whole lines known to be in the file
  int64_t kept_frame_ = -1;  // the frame of the last of them (-1: the first line alone)
  std::string text_;
  FrameInput last_input_{};
  bool have_input_ = false;
  int64_t last_line_frame_ = -1;
  bool have_clock_ = false;
  int64_t clock_frame_ = 0;
  int64_t clock_seconds_ = 0;
};

// Frames between two flushes of a recording: one second.
inline constexpr int64_t DEMO_FLUSH_FRAMES = FRAMES_PER_SECOND;

// The clock a demo's rule gives at `frame` for a clock line (frame0, seconds0).
// Within the limits above this never overflows.
inline int64_t DemoClockAt(int64_t frame0, int64_t seconds0, int64_t frame) {
  return seconds0 + (frame - frame0) / FRAMES_PER_SECOND;
}
