#include "shell/replay.h"

#include <string_view>

#include "core/game_state.h"
#include "flow/render.h"

namespace {

struct Follower {
  ReplayOutcome* outcome;
  bool running = false;  // in the frame before
};

// Turns the frames' pictures off for the life of a replay that nobody sees,
// and on again after it.
class UnseenPictures {
 public:
  explicit UnseenPictures(bool unseen) { SetPicturesDrawn(!unseen); }
  ~UnseenPictures() { SetPicturesDrawn(true); }
  UnseenPictures(const UnseenPictures&) = delete;
  UnseenPictures& operator=(const UnseenPictures&) = delete;
};

void FollowGame(int64_t frame, void* context) {
  Follower& follower = *static_cast<Follower*>(context);
  ReplayOutcome& last = *follower.outcome;
  const bool was_running = follower.running;
  follower.running = game.in_game;
  if (!game.in_game) return;
  if (!was_running) {
    ++last.games;
    last.start_frame = frame;
    last.ended_frame = -1;
  }
  last.score = game.score;
  last.stage = game.stage_index < STAGE_COUNT ? game.stage_index + 1 : STAGE_COUNT;
  if (game.stage_index == STAGE_COUNT) {
    last.game = "cleared";
  } else if (game.scene_counter == SCENE_GAME_OVER) {
    last.game = "over";
  } else {
    last.game = "playing";
  }
  if (last.ended_frame < 0 && std::string_view(last.game) != "playing") last.ended_frame = frame;
}

}  // namespace

int ReplayDemo(const Options& options, ReplayOutcome* outcome) {
  *outcome = {};
  Follower follower{outcome};
  RunWatch watch;
  watch.frame_done = FollowGame;
  watch.context = &follower;
  // A headless replay shows no pictures, and lists them only in a trace or
  // a screenshot: without those, its frames leave the drawing out.
  const UnseenPictures unseen(options.headless && options.trace_path.empty() &&
                              options.screenshots.empty());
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
