#include "shell/replay.h"

#include "core/game_state.h"

namespace {

struct Follower {
  ReplayOutcome* outcome;
  bool running = false;  // in the frame before
};

void FollowGame(int64_t, void* context) {
  Follower& follower = *static_cast<Follower*>(context);
  ReplayOutcome& last = *follower.outcome;
  const bool was_running = follower.running;
  follower.running = game.in_game;
  if (!game.in_game) return;
  if (!was_running) ++last.games;
  last.score = game.score;
  last.stage = game.stage_index < STAGE_COUNT ? game.stage_index + 1 : STAGE_COUNT;
  if (game.stage_index == STAGE_COUNT) {
    last.game = "cleared";
  } else if (game.scene_counter == SCENE_GAME_OVER) {
    last.game = "over";
  } else {
    last.game = "playing";
  }
}

}  // namespace

int ReplayDemo(const Options& options, ReplayOutcome* outcome) {
  *outcome = {};
  Follower follower{outcome};
  RunWatch watch;
  watch.frame_done = FollowGame;
  watch.context = &follower;
  const int status = RunWithOptions(options, &watch);
  outcome->ran = watch.ran;
  outcome->end = watch.end;
  outcome->frames = watch.frames;
  return status;
}

int ReplayDemoText(const std::string& text, const std::string& name, ReplayOutcome* outcome) {
  Options options;
  options.headless = true;
  options.playdemo_path = name;
  options.playdemo_text = text;
  return ReplayDemo(options, outcome);
}
