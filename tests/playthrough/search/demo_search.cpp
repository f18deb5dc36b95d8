// rungs_demo_search: finds the play-through demos of tests/demos by playing the
// real game headless, frame by frame, along a route plan.
//
//   rungs_demo_search ROUTE OUT.demo [SEED]
//
// ROUTE is one of: stage1_clear, stage4_ending, game_over.
//
// A route is a list of steps, each holding keys until a condition on the game
// state holds ("walk right until standing on row 12", "hold down until y is
// 560"). The play part of a route is guarded: a reflex taps X when a hazard is
// close on the figure's floor, the whole game state (one plain struct) is
// copied every few frames, and when the figure dies the search puts an
// earlier copy back and tries again with a random wait and a different reflex
// reach. The clock follows the demo's rule (S + frame / 60), so the hazards'
// ladder choices replay the same. The result is written in the frame-numbered
// demo format, one line where the held keys change.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/assets.h"
#include "core/game_state.h"
#include "core/stage_object.h"
#include "flow/flow.h"
#include "platform/platform.h"
#include "platform/shell.h"
#include "player/player.h"
#include "shell/demo.h"
#include "shell/frame_loop.h"
#include "world/stage_map.h"

namespace {

// Held keys of one frame, as bits.
enum KeyBit { BIT_X = 1, BIT_UP = 2, BIT_DOWN = 4, BIT_LEFT = 8, BIT_RIGHT = 16 };

constexpr int64_t kClockSeconds = 1765843200;  // the demos' "0 clock" line
constexpr int kCheckpointFrames = 10;          // a copy of the game every this many frames
constexpr int kMaxRetries = 20000;
constexpr int kPlayerHeight = 32;

// The figure stands still on a floor cell of `row` (its feet on the row's top edge).
bool OnFloorRow(int row) {
  return game.player_y == row * TILE_SIZE - kPlayerHeight && game.jumping == 0 &&
         game.climbing_up == 0 && game.climbing_down == 0 && game.player_vy == 0.0 &&
         IsPlayerFloor(TileAt(game.player_x + 8, game.player_y + kPlayerHeight));
}

bool Standing() {
  return game.jumping == 0 && game.climbing_up == 0 && game.climbing_down == 0 &&
         game.player_vy == 0.0 &&
         IsPlayerFloor(TileAt(game.player_x + 8, game.player_y + kPlayerHeight));
}

// What the search varies on every retry.
struct Choices {
  int reflex_reach = 32;  // jump when a hazard's centre is this close sideways
  int jump_x = 200;       // stage 4: where the planned jump from row 27 takes off
};

struct Step {
  const char* what;
  std::function<int(const Choices&)> keys;   // the keys held (X added by a tap or the reflex)
  std::function<bool(const Choices&)> done;  // checked after each frame; nullptr: after a tap
  bool guarded = false;   // play: reflex, copies of the game and retries on a death
  bool tap_x = false;     // one fresh X press with the keys (X first released if held)
  int max_frames = 1500;  // a step that takes longer has gone wrong
  bool walk = false;      // walks to a spot: holds nothing once there
};

Step Hold(const char* what, int mask, std::function<bool(const Choices&)> done,
          bool guarded = false, int max_frames = 1500) {
  return Step{what,      [mask](const Choices&) { return mask; }, std::move(done), guarded, false,
              max_frames};
}

// Holds `mask` for exactly `frames` frames.
Step HoldFor(const char* what, int mask, int frames) {
  auto counter = std::make_shared<int>(0);
  return Step{what,
              [mask, counter](const Choices&) { return mask; },
              [frames, counter](const Choices&) {
                if (++*counter < frames) return false;
                *counter = 0;
                return true;
              },
              false,
              false,
              frames + 1};
}

// Walks toward x on the current floor until the figure stands there.
Step WalkTo(const char* what, std::function<int(const Choices&)> target,
            std::function<bool(const Choices&)> done) {
  return Step{what,
              [target](const Choices& c) {
                const int x = target(c);
                if (game.player_x < x) return static_cast<int>(BIT_RIGHT);
                if (game.player_x > x) return static_cast<int>(BIT_LEFT);
                return 0;
              },
              std::move(done),
              true,
              false,
              1500,
              true};
}

Step TapX(const char* what, int mask) {
  return Step{what, [mask](const Choices&) { return mask; }, nullptr, true, true, 4};
}

struct Route {
  const char* name;
  int first_stage;
  std::vector<const char*> comment;
  std::vector<Step> steps;
};

// Title, X, instructions, X, then the intro until the next frame is the first play frame.
void AddStartSteps(std::vector<Step>* steps) {
  steps->push_back(HoldFor("title", 0, 10));
  steps->push_back(HoldFor("X on the title", BIT_X, 1));
  steps->push_back(HoldFor("instructions", 0, 9));
  steps->push_back(HoldFor("X on the instructions", BIT_X, 1));
  steps->push_back(
      Hold("the intro", 0, [](const Choices&) { return game.scene_counter == SCENE_PLAY; }));
}

bool Cleared(const Choices&) {
  return game.scene_counter == SCENE_CLEAR + 1;
}

Route Stage1Clear() {
  Route route{"stage1_clear", 0, {}, {}};
  route.comment = {
      "From program start: title, X, instructions, X, the stage 1 intro, then",
      "the figure walks off the ends of rows 7, 12, 17, 22 and 27 (each a",
      "five-row drop), walks left on row 32 to the ladder at column 37, climbs",
      "down to row 37 and walks left to the goal at x 464, jumping the crab and",
      "the urchins on the way. Then the 250-frame clear and the stage 2 intro.",
  };
  AddStartSteps(&route.steps);
  auto& s = route.steps;
  const auto row = [](int r) { return [r](const Choices&) { return OnFloorRow(r); }; };
  s.push_back(Hold("off the right end of row 7", BIT_RIGHT, row(12), true));
  s.push_back(Hold("off the left end of row 12", BIT_LEFT, row(17), true));
  s.push_back(Hold("off the right end of row 17", BIT_RIGHT, row(22), true));
  s.push_back(Hold("off the left end of row 22", BIT_LEFT, row(27), true));
  s.push_back(Hold("off the right end of row 27", BIT_RIGHT, row(32), true));
  s.push_back(WalkTo(
      "to the ladder top at column 37", [](const Choices&) { return 592; },
      [](const Choices&) { return game.player_x == 592 && OnFloorRow(32); }));
  s.push_back(Hold(
      "down to row 37", BIT_DOWN, [](const Choices&) { return game.player_y == 560; }, true, 500));
  s.push_back(WalkTo(
      "left to the goal", [](const Choices&) { return 464; }, Cleared));
  s.push_back(Hold("the clear, into the stage 2 intro", 0, [](const Choices&) {
    return game.stage_index == 1 && game.scene_counter == 20;
  }));
  return route;
}

Route Stage4Ending() {
  Route route{"stage4_ending", 3, {}, {}};
  route.comment = {
      "Played with --stage 4: title, X, instructions, X, the stage 4 intro; the",
      "figure walks down the steps, drops left off row 10 onto row 15, climbs",
      "down the ladders at columns 8 and 16, jumps left from row 27 onto the",
      "ladder top at row 28, column 10, climbs down to row 36 and walks left",
      "to the goal at x 96. Then the clear, the high-score insertion, the",
      "ending screen, and a fresh X back to the title.",
  };
  AddStartSteps(&route.steps);
  auto& s = route.steps;
  const auto row = [](int r) { return [r](const Choices&) { return OnFloorRow(r); }; };
  s.push_back(Hold("down the steps to row 10", BIT_RIGHT, row(10), true));
  s.push_back(Hold("off the left end of row 10", BIT_LEFT, row(15), true));
  s.push_back(WalkTo(
      "to the ladder top at column 8", [](const Choices&) { return 128; },
      [](const Choices&) { return game.player_x == 128 && OnFloorRow(15); }));
  s.push_back(Hold(
      "down to row 21", BIT_DOWN, [](const Choices&) { return game.player_y == 304; }, true, 500));
  s.push_back(WalkTo(
      "to the ladder top at column 16", [](const Choices&) { return 256; },
      [](const Choices&) { return game.player_x == 256 && OnFloorRow(21); }));
  s.push_back(Hold(
      "down to row 27", BIT_DOWN, [](const Choices&) { return game.player_y == 400; }, true, 500));
  s.push_back(WalkTo(
      "to the take-off spot", [](const Choices& c) { return c.jump_x; },
      [](const Choices& c) { return game.player_x == c.jump_x && OnFloorRow(27); }));
  s.push_back(TapX("jump left", BIT_LEFT));
  s.push_back(Hold(
      "onto the ladder top at row 28", BIT_LEFT,
      [](const Choices&) { return OnFloorRow(28) && game.player_x <= 164; }, true));
  s.push_back(Hold(
      "down to row 36", BIT_DOWN, [](const Choices&) { return game.player_y == 544; }, true, 500));
  s.push_back(WalkTo(
      "left to the goal", [](const Choices&) { return 96; }, Cleared));
  s.push_back(Hold("the clear and the high-score insertion", 0,
                   [](const Choices&) { return game.scene_counter == SCENE_ENDING; }));
  s.push_back(HoldFor("the ending screen", 0, 90));
  s.push_back(HoldFor("X on the ending screen", BIT_X, 1));
  s.push_back(HoldFor("the title", 0, 60));
  return route;
}

Route GameOver() {
  Route route{"game_over", 0, {}, {}};
  route.comment = {
      "From program start into stage 1. Two lives are lost walking right into",
      "the crab, two standing still until it arrives. X goes down during the",
      "last death and is still held when the game-over screen appears, which",
      "stays; after X is released, a fresh X returns to the title.",
  };
  AddStartSteps(&route.steps);
  auto& s = route.steps;
  const auto died = [](const Choices&) { return game.scene_counter == SCENE_DEATH; };
  const auto restarted = [](const Choices&) { return game.scene_counter != SCENE_DEATH; };
  for (int life = 0; life < 2; ++life) {
    s.push_back(Hold("walk right into the crab", BIT_RIGHT, died));
    s.push_back(Hold("the death", 0, restarted));
  }
  s.push_back(Hold("stand until the crab arrives", 0, died));
  s.push_back(Hold("the death", 0, restarted));
  s.push_back(Hold("stand until the crab arrives", 0, died));
  s.push_back(Hold("the last death", 0, [](const Choices&) { return game.death_counter == 250; }));
  s.push_back(Hold("X held into the game-over screen", BIT_X,
                   [](const Choices&) { return game.scene_counter == SCENE_GAME_OVER; }));
  s.push_back(HoldFor("X still held", BIT_X, 60));
  s.push_back(HoldFor("X released", 0, 60));
  s.push_back(HoldFor("X on the game-over screen", BIT_X, 1));
  s.push_back(HoldFor("the title", 0, 60));
  return route;
}

// The frame-by-frame search.
class Search {
 public:
  Search(const Route& route, uint32_t seed) : route_(route), rng_(seed) {}

  bool Run();
  bool Write(const std::string& path, uint32_t seed) const;
  int retries() const { return retries_; }

 private:
  struct Checkpoint {
    GameState state;
    int frame;
    size_t step;
    int step_frames;
  };

  void Frame(int mask);
  bool HazardClose(int mask, int* toward) const;
  void Retry();

  const Route& route_;
  std::mt19937 rng_;
  std::vector<int> masks_;  // the keys of every frame so far
  std::vector<Checkpoint> checkpoints_;
  Choices choices_;
  size_t step_ = 0;
  int step_frames_ = 0;
  size_t best_step_ = 0;
  int pause_ = 0;     // frames to stand before going on
  int jump_dir_ = 0;  // the direction held through a reflex jump
  int fails_ = 0;     // deaths since the furthest step was reached
  int retries_ = 0;
};

void Search::Frame(int mask) {
  static FrameInput input;
  input = FrameInput{};
  if (mask & BIT_X) input.keys[SCAN_X] = 1;
  if (mask & BIT_UP) input.keys[SCAN_UP] = 1;
  if (mask & BIT_DOWN) input.keys[SCAN_DOWN] = 1;
  if (mask & BIT_LEFT) input.keys[SCAN_LEFT] = 1;
  if (mask & BIT_RIGHT) input.keys[SCAN_RIGHT] = 1;
  const int frame = static_cast<int>(masks_.size());
  SetScriptedInput(&input);
  SetScriptedClock(true, DemoClockAt(0, kClockSeconds, frame));
  RunFrame();
  masks_.push_back(mask);
}

// A live hazard on the figure's floor, within reach sideways and not moving
// away; `toward` gets the direction to it.
bool Search::HazardClose(int mask, int* toward) const {
  if (!Standing()) return false;
  const StageObject* objects = game.object_table[game.stage_index];
  const int count = std::min(game.active_object_count, OBJECT_TABLE_SIZE);
  for (int i = 0; i < count; ++i) {
    const StageObject& object = objects[i];
    if (object.live != 1) continue;
    const int dy = object.y - game.player_y;
    if (dy < 4 || dy > 28) continue;
    const int dx = object.x - game.player_x;
    if (std::abs(dx) > choices_.reflex_reach) continue;
    const bool ahead = (dx > 0 && (mask & BIT_RIGHT)) || (dx < 0 && (mask & BIT_LEFT));
    const bool coming = (dx > 0 && object.dir != DIR_RIGHT) || (dx < 0 && object.dir != DIR_LEFT);
    if (ahead || coming) {
      *toward = dx > 0 ? BIT_RIGHT : BIT_LEFT;
      return true;
    }
  }
  return false;
}

void Search::Retry() {
  ++retries_;
  ++fails_;
  const int size = static_cast<int>(checkpoints_.size());
  const int depth = std::min(size, 1 + static_cast<int>(rng_() % (1 + fails_ / 4)));
  const Checkpoint& back = checkpoints_[size - depth];
  game = back.state;
  masks_.resize(back.frame);
  step_ = back.step;
  step_frames_ = back.step_frames;
  checkpoints_.resize(size - depth + 1);
  pause_ = static_cast<int>(rng_() % (15 + 10 * std::min(fails_, 30)));
  choices_.reflex_reach = 18 + static_cast<int>(rng_() % 30);
  choices_.jump_x = 200 + static_cast<int>(rng_() % 2);
  jump_dir_ = 0;
}

bool Search::Run() {
  first_stage_index = route_.first_stage;
  ResetGame();
  while (step_ < route_.steps.size()) {
    const Step& step = route_.steps[step_];
    const int frame = static_cast<int>(masks_.size());
    if (step.guarded && frame % kCheckpointFrames == 0 &&
        (checkpoints_.empty() || checkpoints_.back().frame != frame)) {
      checkpoints_.push_back({game, frame, step_, step_frames_});
    }
    const int previous = masks_.empty() ? 0 : masks_.back();
    int mask = 0;
    bool tapped = false;
    if (step.guarded && pause_ > 0) {
      --pause_;
    } else {
      mask = step.keys(choices_);
      if (step.tap_x) {
        if ((previous & BIT_X) == 0) {
          mask |= BIT_X;
          tapped = true;
        }
      }
    }
    // A walk that has arrived stays put; a wait or a climb is carried through
    // a reflex jump toward the hazard, which clears it at twice the speed.
    const bool steering = (mask & (BIT_LEFT | BIT_RIGHT)) != 0 || (step.walk && pause_ == 0);
    if (game.jumping == 0) jump_dir_ = 0;
    if (!steering && jump_dir_ != 0) mask |= jump_dir_;
    int toward = 0;
    if (step.guarded && (previous & BIT_X) == 0 && (mask & BIT_X) == 0 &&
        HazardClose(mask, &toward)) {
      mask |= BIT_X;
      if (!steering) {
        mask |= toward;
        jump_dir_ = toward;
      }
    }
    Frame(mask);
    ++step_frames_;

    const bool dead = game.scene_counter == SCENE_DEATH && route_.steps[step_].guarded;
    if (dead || step_frames_ > step.max_frames) {
      if (!step.guarded) {
        std::fprintf(stderr, "%s: step \"%s\" did not finish by frame %d\n", route_.name, step.what,
                     frame);
        return false;
      }
      if (retries_ >= kMaxRetries || checkpoints_.empty()) {
        std::fprintf(stderr, "%s: gave up at step \"%s\" after %d retries\n", route_.name,
                     route_.steps[best_step_].what, retries_);
        return false;
      }
      Retry();
      continue;
    }
    const bool finished = step.done ? step.done(choices_) : tapped;
    if (finished) {
      ++step_;
      step_frames_ = 0;
      if (step_ > best_step_) {
        best_step_ = step_;
        fails_ = 0;
      }
    }
  }
  return true;
}

std::string KeyNames(int mask) {
  static constexpr struct {
    int bit;
    const char* name;
  } kNames[] = {
      {BIT_LEFT, "LEFT"}, {BIT_RIGHT, "RIGHT"}, {BIT_UP, "UP"}, {BIT_DOWN, "DOWN"}, {BIT_X, "X"}};
  std::string text;
  for (const auto& key : kNames) {
    if ((mask & key.bit) == 0) continue;
    if (!text.empty()) text += '+';
    text += key.name;
  }
  return text.empty() ? "-" : text;
}

bool Search::Write(const std::string& path, uint32_t seed) const {
  std::ofstream out(path);
  out << "rungs-demo 1\n";
  for (const char* line : route_.comment) out << "# " << line << "\n";
  out << "# Found by rungs_demo_search " << route_.name << " (seed " << seed << ", " << retries_
      << " retries).\n";
  out << "0 clock " << kClockSeconds << "\n";
  int last = -1;
  for (size_t frame = 0; frame < masks_.size(); ++frame) {
    if (masks_[frame] == last) continue;
    last = masks_[frame];
    out << frame << " " << KeyNames(last) << "\n";
  }
  out << masks_.size() << " quit\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr,
                 "usage: rungs_demo_search stage1_clear|stage4_ending|game_over OUT.demo "
                 "[SEED]\n");
    return 2;
  }
  const std::string name = argv[1];
  const uint32_t seed = argc == 4 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 1;
  Route route;
  if (name == "stage1_clear") {
    route = Stage1Clear();
  } else if (name == "stage4_ending") {
    route = Stage4Ending();
  } else if (name == "game_over") {
    route = GameOver();
  } else {
    std::fprintf(stderr, "rungs_demo_search: unknown route %s\n", name.c_str());
    return 2;
  }

  PlatformConfig config;
  config.headless = true;
  if (PlatformInit(config) != 0) return 1;
  LoadAssets();

  Search search(route, seed);
  const bool found = search.Run();
  PlatformEnd();
  if (!found) return 1;
  if (!search.Write(argv[2], seed)) {
    std::fprintf(stderr, "rungs_demo_search: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%s: written %s after %d retries\n", name.c_str(), argv[2], search.retries());
  return 0;
}
