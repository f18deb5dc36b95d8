// rungs-verify: plays a demo exactly as `rungs --headless --playdemo` does,
// on the null platform (no window, no sound, no libraries of either), and
// prints what came of it as one JSON line. The fields are described in
// docs/verify.md.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_state.h"
#include "platform/shell.h"
#include "shell/options.h"
#include "shell/replay.h"
#include "shell/run.h"

namespace {

// Returned here for option errors; the status of a faulty demo comes from ReplayDemo.
constexpr int kExitFiles = 2;  // a wrong option or a faulty demo, as for rungs

// Goes to standard output for --help and to standard error after a wrong option. The sample line
// shows the format that PrintOutcome writes, so the two must change together.
const char* VerifyUsageText() {
  return "Usage: rungs-verify DEMO [OPTION]...\n"
         "Plays the demo DEMO without a window or sound, as rungs --headless --playdemo\n"
         "does, and prints what came of it as one JSON line:\n"
         "\n"
         "  {\"ended\":\"demo_end\",\"frames\":260,\"games\":1,\"game\":\"playing\",\"score\":0,\n"
         "   \"stage\":1,\"high_scores\":[0,0,0,0,0]}\n"
         "\n"
         "  ended        how the frames ended: \"demo_end\" (the demo's last frame, the\n"
         "               one before its quit line, was played) or \"signal\" (stopped by\n"
         "               an interrupt or termination signal)\n"
         "  frames       the frames played\n"
         "  games        the games started (from the title) during the demo\n"
         "  game         the last game: \"none\" (none started), \"playing\" (still on\n"
         "               at the demo's end), \"over\" (lost its last life) or \"cleared\"\n"
         "               (cleared stage 4)\n"
         "  score        the last game's score as it ended (0 when none)\n"
         "  stage        the stage the last game reached, 1 to 4 (0 when none)\n"
         "  high_scores  the high-score table at the end, best first\n"
         "\n"
         "Options:\n"
         "  --trace FILE   write the state of every frame to FILE (JSON Lines), the same\n"
         "                 trace as rungs writes\n"
         "  --stage N      practice: every game starts at stage N (1 to 4)\n"
         "  --help         show this help and exit\n"
         "  --version      show the version and exit\n"
         "\n"
         "A faulty demo gives FILE:LINE: what is wrong, and exit status 2.\n";
}

// The options of the run, plus the two that make main print something and exit before any run.
struct VerifyOptions {
  Options run;  // what rungs is given for the same run
  bool help = false;
  bool version = false;
};

// Parses the arguments after the program's name.
bool ParseVerifyOptions(const std::vector<std::string>& args, VerifyOptions* options,
                        std::string* error) {
  // No option parsed below clears this, so the run is headless whatever the arguments.
  options->run.headless = true;
  // The first argument is the program's name.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument as the value, whatever it looks like, and moves the loop's index
    // past it: after "--trace --help" the trace path is "--help" and no help is asked for. As the
    // last argument, an option has no value and parsing fails.
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) {
        *error = "option " + arg + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    if (arg == "--help") {
      options->help = true;
    } else if (arg == "--version") {
      options->version = true;
    } else if (arg == "--trace") {
      if (!value(&options->run.trace_path)) return false;
    } else if (arg == "--stage") {
      std::string text;
      // The order matters: a missing value fails first, with its own message, and ParseStage sees
      // only text that was given.
      if (!value(&text) || !ParseStage(text, &options->run.stage, error)) return false;
    } else if (arg.starts_with("--")) {
      *error = "unknown option \"" + arg + "\"";
      return false;
    } else if (options->run.playdemo_path.empty()) {
      options->run.playdemo_path = arg;
    } else {
      *error = "one demo only, not also \"" + arg + "\"";
      return false;
    }
  }
  // Checked after the loop, since the demo may stand before or after the options.
  if (options->run.playdemo_path.empty() && !options->help && !options->version) {
    *error = "no demo given";
    return false;
  }
  return true;
}

const char* EndName(RunEnd end) {
  switch (end) {
    case RunEnd::DemoEnd:
      return "demo_end";
    case RunEnd::Quit:
      return "quit";
    case RunEnd::Signal:
      return "signal";
  }
  // Reached only with a value outside the enumeration.
  return "";
}

// The high scores are read from the global game state, not from the outcome, so this must run
// after the replay and before anything changes that state.
void PrintOutcome(const ReplayOutcome& outcome) {
  std::printf(
      "{\"ended\":\"%s\",\"frames\":%lld,\"games\":%d,\"game\":\"%s\",\"score\":%d,"
      "\"stage\":%d,\"high_scores\":[",
      EndName(outcome.end), static_cast<long long>(outcome.frames), outcome.games, outcome.game,
      outcome.score, outcome.stage);
  for (int i = 0; i < HIGH_SCORE_ROWS; ++i) {
    // The first score goes without a comma, so three scores would print as 9,5,0.
    std::printf(i == 0 ? "%d" : ",%d", static_cast<int>(game.high_scores[i]));
  }
  std::printf("]}\n");
}

}  // namespace

int main(int argc, char** argv) {
  VerifyOptions options;
  std::string error;
  // All arguments are parsed before any is acted on, so an unknown option is an error even beside
  // --help. With both --help and --version, the help wins.
  if (!ParseVerifyOptions(Utf8Arguments(argc, argv), &options, &error)) {
    std::fprintf(stderr, "rungs-verify: %s\n\n%s", error.c_str(), VerifyUsageText());
    return kExitFiles;
  }
  if (options.help) {
    std::fputs(VerifyUsageText(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("rungs-verify %s\n", RUNGS_VERSION);
    return 0;
  }
  ReplayOutcome outcome;
  const int status = ReplayDemo(options.run, &outcome);
  // Without an outcome no JSON line is printed, and a calling program has the exit status to go
  // by.
  if (outcome.ran) PrintOutcome(outcome);
  return status;
}
