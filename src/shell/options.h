// The command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Screenshot {
  int frame;
  std::string path;
};

struct Options {
  bool windowed = false;
  bool fullscreen = false;
  bool headless = false;
  bool integer_scale = false;
  bool help = false;
  bool version = false;
  bool scores = false;          // print the saved scores and exit
  bool forget_scores = false;   // empty the saved scores and exit
  bool reset_settings = false;  // remove the saved settings and exit
  int watch = 0;                // play the replay of this saved score (1 to 5); 0: none
  int64_t clock = -1;           // --clock: the calendar clock's second at frame 0; -1: the real one
  std::string link_path;        // print the link of this demo and exit
  std::string link_base;        // the page's address for --link; "": the build's
  std::string board_url;        // --board: the games are played for this board
  std::string board_name;       // --name: the player's name on the board; "": the login name
  std::string submit_path;      // send this kept run to the board and exit
  bool playdemo_or_title = false;  // --playrun: a faulty demo is told, and the title follows
  std::string record_path;
  std::string playdemo_path;
  // The demo to play as text, when it is given in memory rather than read
  // from playdemo_path (which then only names it in messages).
  std::string playdemo_text;
  std::string timedemo_path;
  std::string trace_path;
  std::vector<Screenshot> screenshots;
  int stage = 0;  // 0: no practice stage, else 1 to 4
  // --ghost: the run raced, a demo's path, or "best" (the best saved
  // score's replay); "board" and "above" are the board's. "": none.
  std::string ghost;
  // --ghost-trace: a line for each frame with the ghost's figure shown, "": none.
  std::string ghost_trace_path;
};

// Parses argv[1..]. On a fault returns false with a one-line reason in `error`.
bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error);

// The value of --stage: a stage number from 1 to 4. On a fault returns false
// with a one-line reason in `error`.
bool ParseStage(const std::string& text, int* stage, std::string* error);

// The usage text printed by --help and after a wrong option.
const char* UsageText();
