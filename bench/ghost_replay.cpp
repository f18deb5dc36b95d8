// rungs_ghost_replay: the ghost's replay before a game against its floor,
// the same frames of the game played unseen (as rungs-verify plays them,
// with no figure kept), alternating, on a demo of GAMES games of DEMO
// (game over and a new game from the title each), and prints the median
// and the range of each in milliseconds, and per thousand frames.
//
// Usage: rungs_ghost_replay DEMO [GAMES] [ROUNDS]    (defaults 8 and 11)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/assets.h"
#include "core/game_state.h"
#include "flow/flow.h"
#include "flow/render.h"
#include "platform/shell.h"
#include "shell/frame_loop.h"
#include "shell/ghost.h"

namespace {

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// DEMO's lines up to its quit, `games` times, each from the frame the last
// one ended at, then a quit.
std::string Repeated(const std::string& path, int games, int64_t* frames) {
  std::ifstream file(path);
  std::vector<std::pair<int64_t, std::string>> lines;
  int64_t quit = 0;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] < '0' || line[0] > '9') continue;
    const int64_t frame = std::stoll(line);
    const std::string rest = line.substr(line.find(' ') + 1);
    if (rest == "quit") {
      quit = frame;
      break;
    }
    if (rest.rfind("clock", 0) == 0) continue;  // one clock, at frame 0
    lines.emplace_back(frame, rest);
  }
  std::ostringstream out;
  out << "rungs-demo 1\n0 clock 1765843200\n";
  for (int g = 0; g < games; ++g) {
    for (const auto& [frame, rest] : lines) out << g * quit + frame << ' ' << rest << '\n';
  }
  *frames = games * quit;
  out << *frames << " quit\n";
  return out.str();
}

// The floor: the demo's frames played with nothing drawn and nothing kept.
void PlayUnseen(const Demo& demo) {
  SetPicturesDrawn(false);
  first_stage_index = 0;
  ResetGame();
  SetHighScores(demo.scores.data());
  DemoPlayer player(demo);
  for (int64_t frame = 0; frame <= demo.last_frame; ++frame) {
    player.Seek(frame);
    SetScriptedInput(&player.input());
    SetScriptedClock(true, player.seconds());
    StepGame();
    DropFramePicture();
  }
  SetPicturesDrawn(true);
}

void Report(const char* what, std::vector<double> times, int64_t frames) {
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  std::printf("%-30s median %7.2f ms  range %7.2f-%7.2f ms  %6.3f ms per 1000 frames\n", what,
              median, times.front(), times.back(), median * 1000 / frames);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: rungs_ghost_replay DEMO [GAMES] [ROUNDS]\n");
    return 2;
  }
  const int games = argc > 2 ? std::atoi(argv[2]) : 8;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 11;
  int64_t frames = 0;
  const std::string text = Repeated(argv[1], games, &frames);
  Demo demo;
  std::string error;
  if (!ReadGhost("bench.demo", text, &demo, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  PlatformConfig config;
  config.headless = true;
  config.draw_pixels = false;
  if (PlatformInit(config) != 0) return 1;
  LoadAssets();
  std::vector<double> floor, ghost;
  GhostRun run;
  for (int r = 0; r < rounds; ++r) {
    auto start = std::chrono::steady_clock::now();
    PlayUnseen(demo);
    floor.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
    start = std::chrono::steady_clock::now();
    ReplayGhost(demo, &run);
    ghost.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
  }
  PlatformEnd();
  std::printf("%lld frames (%d games of %s), %d rounds each, alternating\n",
              static_cast<long long>(frames + 1), games, argv[1], rounds);
  Report("floor: the frames unseen", floor, frames + 1);
  Report("the ghost's replay", ghost, frames + 1);
  return 0;
}
