// Drawing the field: which picture the figure shows, the item points, which
// tiles and objects are drawn.
#include "world/render.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/game_state.h"
#include "core/input.h"
#include "harness.h"
#include "player/player.h"
#include "player/render.h"

namespace {

using Calls = std::vector<std::string>;

// Runs `draw` and returns the drawing calls it made.
template <typename Draw>
Calls CallsOf(const Harness& harness, Draw draw) {
  // Calls pile up within a frame, so the record may already hold draws from the last Frame or an
  // earlier CallsOf. Their number is taken first and that many are cut from the front afterwards.
  // `draw` must not run a frame itself, since the record covers the last frame only and the cut
  // would then be wrong.
  const size_t before = harness.Draws().size();
  draw();
  Calls calls = harness.Draws();
  calls.erase(calls.begin(), calls.begin() + static_cast<long>(before));
  return calls;
}

// Writes the hold counters directly, so a case can start at a count such as 22 without playing 22
// frames. The counter of KEY_X is left alone.
void SetCounts(int left, int right, int up, int down) {
  game.key_count[GameKeyIndex(KEY_LEFT)] = left;
  game.key_count[GameKeyIndex(KEY_RIGHT)] = right;
  game.key_count[GameKeyIndex(KEY_UP)] = up;
  game.key_count[GameKeyIndex(KEY_DOWN)] = down;
}

TEST(PlayerSprite, PictureByPoseCountsAndFlags) {
  struct Case {
    const char* what;
    int pose, jumping, climbing, left, right, up, down, climb_frame;
    Calls pictures;
    int pose_after;
  };
  // The numbers follow the field order: pose, jumping, climbing, the left, right, up and down
  // counts, then climb_frame. The walking rows sample one cycle: count 2 shows a step, 12 the
  // standing picture, 22 the other step, and 40 the first step again.
  const Case cases[] = {
      {"standing facing right", 0, 0, 0, 0, 0, 0, 0, 0, {"chara0"}, 0},
      {"standing facing left", 1, 0, 0, 0, 0, 0, 0, 0, {"chara0-1"}, 1},
      {"walking right, first step", 0, 0, 0, 0, 2, 0, 0, 0, {"chara1"}, 0},
      {"walking right, standing phase", 0, 0, 0, 0, 12, 0, 0, 0, {"chara0"}, 0},
      {"walking right, other step", 0, 0, 0, 0, 22, 0, 0, 0, {"chara1-2"}, 0},
      {"walking right, count 40 starts again", 0, 0, 0, 0, 40, 0, 0, 0, {"chara1"}, 0},
      {"walking left", 1, 0, 0, 4, 0, 0, 0, 0, {"chara2"}, 1},
      {"walking left, other step", 1, 0, 0, 25, 0, 0, 0, 0, {"chara2-2"}, 1},
      {"both keys: faces left, left picture", 1, 0, 0, 3, 3, 0, 0, 0, {"chara2"}, 1},
      {"jumping right", 0, 1, 0, 0, 5, 0, 0, 0, {"chara10"}, 0},
      {"jumping left", 1, 1, 0, 5, 0, 0, 0, 0, {"chara10-2"}, 1},
      {"just off a ladder", 2, 0, 0, 0, 0, 0, 0, 1, {"chara0"}, 0},
      {"climbing, up held 1", 2, 0, 1, 0, 0, 1, 0, 0, {"chara3"}, 2},
      {"climbing, up held 12: second picture first", 2, 0, 1, 0, 0, 12, 0, 0, {"chara4"}, 2},
      {"climbing, no key: last picture stays", 2, 0, 1, 0, 0, 0, 0, 2, {"chara4"}, 2},
      {"climbing, none yet", 2, 0, 1, 0, 0, 0, 0, 0, {}, 2},
      {"climbing, up beats down", 2, 0, 1, 0, 0, 15, 3, 0, {"chara4"}, 2},
  };
  for (const Case& c : cases) {
    Harness harness;
    // The frame runs before the state is set, so its own update cannot change the values under
    // test.
    harness.Frame();
    game.player_x = 100;
    game.player_y = 200;
    game.player_pose = static_cast<PlayerPose>(c.pose);
    game.jumping = c.jumping;
    game.climbing_up = c.climbing;
    game.climb_frame = c.climb_frame;
    SetCounts(c.left, c.right, c.up, c.down);
    // A case without pictures leaves this empty, which makes the comparison below demand that
    // nothing is drawn.
    Calls expected;
    for (const std::string& picture : c.pictures) {
      expected.push_back("image picture/" + picture + ".png 100 200 1");
    }
    // The pose is settled by the frame's update, then drawn.
    const auto settle_and_draw = [] {
      // The pose has to be settled first because the picture depends on it: pose 2 with no
      // climbing flag turns into 0 here, and the figure is then drawn standing as chara0.
      UpdatePlayerPose();
      DrawFigure(game, FIGURE_IN_PLAY);
    };
    EXPECT_EQ(CallsOf(harness, settle_and_draw), expected) << c.what;
    EXPECT_EQ(game.player_pose, c.pose_after) << c.what;
  }
}

// The points appeared in frame 50. At stage_frame 79 they are drawn and item_popup_frame stays 50.
// At 80, 30 frames on, they are drawn once more while item_popup_frame goes to 0, and a further
// call in the same frame draws nothing. Value 2 reads as 800 and value 1 as 400.
TEST(ItemPopup, ShowsThePointsForThirtyFrames) {
  Harness harness;
  harness.Frame();
  game.item_popup_value = 2;
  game.item_popup_x = 300;
  game.item_popup_y = 400;
  game.item_popup_frame = 50;
  game.stage_frame = 79;
  const auto update_and_draw = [] {
    if (UpdateItemPopup()) DrawItemPopup(game);
  };
  EXPECT_EQ(CallsOf(harness, update_and_draw), (Calls{"text 800 300 400 9"}));
  EXPECT_EQ(game.item_popup_frame, 50);
  game.stage_frame = 80;
  game.item_popup_value = 1;
  EXPECT_EQ(CallsOf(harness, update_and_draw), (Calls{"text 400 300 400 9"}));
  EXPECT_EQ(game.item_popup_frame, 0);
  EXPECT_TRUE(CallsOf(harness, update_and_draw).empty());
}

TEST(StageDrawing, OnlyDrawnCodesAndOnlyTheVisibleCells) {
  Harness harness;
  harness.Frame();
  game.stage_index = 0;
  Calls calls = CallsOf(harness, [] { DrawStageMap(game, game.stage_index); });
  // Stage 1's broken-ladder cells (column 24, rows 14 and 15) stay black, and
  // the bottom row (39) is never drawn.
  auto ends_with = [](const std::string& call, const std::string& end) {
    // The length is checked first because the subtraction is unsigned and would wrap for a call
    // shorter than `end`.
    return call.size() >= end.size() &&
           call.compare(call.size() - end.size(), end.size(), end) == 0;
  };
  for (const std::string& call : calls) {
    // Image calls end in x, y and the transparent flag, with 16 pixels to a cell: column 24 is x
    // 384, and rows 14 and 15 are y 224 and 240. The leading space keeps a longer number from
    // matching.
    EXPECT_FALSE(ends_with(call, " 384 224 1")) << call;
    EXPECT_FALSE(ends_with(call, " 384 240 1")) << call;
    EXPECT_FALSE(ends_with(call, " 624 1")) << call;           // row 39
    EXPECT_EQ(call.find(" 832 "), std::string::npos) << call;  // column 52
  }
  // The ladder cell just above the broken ones, row 13 at y 208, must be drawn. This also keeps
  // the loop above from passing on an empty list.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "image picture/hasigo.png 384 208 1"),
            calls.end());
  // The first two cells of the top row are replaced. The first call must be the second cell's
  // picture at x 16, so nothing was drawn ahead of it for code 12.
  game.stage_map[0][0][0] = 12;  // no picture for codes outside the table
  game.stage_map[0][0][1] = TILE_SHIFT_FLOOR_2;
  calls = CallsOf(harness, [] { DrawStageMap(game, game.stage_index); });
  EXPECT_EQ(calls.front(), "image picture/kawariasiba2.png 16 0 1");
}

// The count limits how many slots are looked at and is not the number of live objects. With 3,
// slots 0 to 2 are visited: slot 1 is skipped as not live, and slot 3 is left out although it is
// live. The two remaining objects are drawn in slot order, each with the picture of its kind.
TEST(StageDrawing, ObjectsDrawnOnlyWhenLiveAndCounted) {
  Harness harness;
  harness.Frame();
  game.stage_index = 1;
  game.object_table[1][0] = StageObject{.x = 10, .y = 20, .kind = KIND_CLIMBER, .live = 1};
  game.object_table[1][1] = StageObject{.x = 30, .y = 40, .kind = KIND_WALKER_RIGHT, .live = 0};
  game.object_table[1][2] = StageObject{.x = 50, .y = 60, .kind = KIND_WALKER_LEFT, .live = 1};
  game.object_table[1][3] = StageObject{.x = 70, .y = 80, .kind = KIND_DROPPER, .live = 1};
  game.active_object_count = 3;
  EXPECT_EQ(CallsOf(harness, [] { DrawObjects(game, game.stage_index, game.active_object_count); }),
            (Calls{"image picture/enemy4.png 10 20 1", "image picture/enemy.png 50 60 1"}));
}

}  // namespace
