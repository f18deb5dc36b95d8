// The figure's movement against the grid: walking, jumping, falling, ladders
// and items. Small grids are drawn into the spare fifth map; the ladder cases
// of the real stages are played on those stages.
#include "player/player.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/game_state.h"
#include "core/input.h"
#include "flow/flow.h"
#include "harness.h"
#include "world/shifting_floors.h"

namespace {

constexpr int kCanvas = 4;  // the fifth grid, which no stage uses

// Steps UpdatePlayer with the game keys held as given, counting like the
// hold counters do (one per frame, as from the pad).
class PlayerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    first_stage_index = 0;
    ResetGame();
  }

  void UseCanvas() {
    std::memset(game.stage_map[kCanvas], 0, sizeof game.stage_map[kCanvas]);
    game.stage_index = kCanvas;
  }
  void Fill(int row, int first_column, int last_column, int code) {
    for (int c = first_column; c <= last_column; ++c)
      game.stage_map[game.stage_index][row][c] = code;
  }
  void Place(int x, int y) {
    game.player_x = x;
    game.player_y = y;
  }
  void Step(std::initializer_list<int> held = {}) {
    for (int i = 0; i < GAME_KEY_COUNT; ++i) {
      bool is_held = false;
      for (const int h : held) is_held |= h == GAME_KEYS[i].key;
      game.key_count[i] = is_held ? game.key_count[i] + 1 : 0;
    }
    UpdatePlayer();
    ++game.stage_frame;
  }
  void Steps(int count, std::initializer_list<int> held = {}) {
    for (int i = 0; i < count; ++i) Step(held);
  }
};

TEST_F(PlayerFixture, StandingJumpRisesAndLandsOnThe32ndFrame) {
  UseCanvas();
  Fill(10, 0, 52, TILE_WALL);
  Place(100, 128);
  Step();
  Step({KEY_X});
  EXPECT_EQ(game.jumping, 1);
  EXPECT_DOUBLE_EQ(game.player_vy, 7.1);
  std::vector<int> rises;
  int previous = game.player_y;
  for (int frame = 1; frame <= 17; ++frame) {
    Step({KEY_X});  // holding X does not jump again
    rises.push_back(previous - game.player_y);
    previous = game.player_y;
  }
  EXPECT_EQ(rises, (std::vector<int>{8, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0}));
  EXPECT_EQ(game.player_y, 64);
  Steps(14);
  EXPECT_EQ(game.jumping, 1);
  Step();  // frame 32 after the take-off
  EXPECT_EQ(game.jumping, 0);
  EXPECT_EQ(game.player_y, 128);
  EXPECT_EQ(game.player_dead, 0);
}

TEST_F(PlayerFixture, JumpLandsOnAPlatformThreeRowsUpWhileRising) {
  UseCanvas();
  Fill(10, 0, 52, TILE_WALL);
  Fill(7, 6, 6, TILE_WALL);  // one cell, in the column of the figure's centre
  Place(96, 128);
  Step();
  Step({KEY_X});
  for (int i = 0; i < 8 && game.jumping == 1; ++i) Step();
  EXPECT_EQ(game.jumping, 0);
  EXPECT_EQ(game.player_y, 7 * 16 - 32);
  EXPECT_EQ(game.player_vy, 0.0);
}

TEST_F(PlayerFixture, FallsOfFiveRowsAreSurvivedAndSixAreNot) {
  for (const int rows : {5, 6}) {
    UseCanvas();
    Fill(10, 0, 9, TILE_WALL);
    Fill(10 + rows, 0, 52, TILE_WALL);
    Place(150, 128);
    game.player_dead = 0;
    game.player_vy = 0.0;
    for (int i = 0; i < 60 && game.player_dead == 0; ++i) Step({KEY_RIGHT});
    Steps(2);
    EXPECT_EQ(game.player_dead, rows == 6) << rows;
    EXPECT_EQ(game.player_y, (10 + rows) * 16 - 32) << rows;  // standing on the lower floor
  }
}

TEST_F(PlayerFixture, WallsBlockOnlyWhenBothCellsBesideTheBodyAreWall) {
  struct Case {
    const char* what;
    int key;
    int wall_column;
    bool two_cells;
    int expected_x;
  };
  const Case cases[] = {
      {"two cells on the right: flush", KEY_RIGHT, 20, true, 20 * 16 - 16},
      {"two cells on the left: one pixel inside", KEY_LEFT, 5, true, 5 * 16 + 15},
      {"one cell on the right: walks through", KEY_RIGHT, 20, false, 200 + 150},
      {"right clamp", KEY_RIGHT, -1, false, PLAYER_MAX_X},
      {"left clamp", KEY_LEFT, -1, false, PLAYER_MIN_X},
  };
  for (const Case& c : cases) {
    UseCanvas();
    Fill(10, 0, 52, TILE_WALL);
    if (c.wall_column >= 0) {
      Fill(9, c.wall_column, c.wall_column, TILE_WALL);
      if (c.two_cells) Fill(8, c.wall_column, c.wall_column, TILE_WALL);
    }
    Place(200, 128);
    Steps(c.expected_x == PLAYER_MAX_X || c.expected_x == PLAYER_MIN_X ? 700 : 150, {c.key});
    EXPECT_EQ(game.player_x, c.expected_x) << c.what;
    EXPECT_EQ(game.player_pose, c.key == KEY_LEFT ? 1 : 0) << c.what;
  }
}

TEST_F(PlayerFixture, LadderEntryNeedsTheCentreWellInsideTheColumn) {
  constexpr int kColumn = 10;
  struct Case {
    int x;
    bool enters;
  };
  const Case cases[] = {
      {16 * kColumn - 8, false}, {16 * kColumn - 6, false}, {16 * kColumn - 5, true},
      {16 * kColumn, true},      {16 * kColumn + 4, true},  {16 * kColumn + 5, false},
      {16 * kColumn + 6, false}, {16 * kColumn + 7, false},
  };
  for (const int key : {KEY_DOWN, KEY_UP}) {
    for (const Case& c : cases) {
      UseCanvas();
      Fill(10, 0, 52, TILE_WALL);
      if (key == KEY_DOWN) {
        Fill(10, kColumn, kColumn, TILE_LADDER_TOP);
        for (int row = 11; row <= 14; ++row) Fill(row, kColumn, kColumn, TILE_LADDER);
        Fill(15, 0, 52, TILE_WALL);
      } else {
        Fill(9, kColumn, kColumn, TILE_LADDER);
        Fill(8, kColumn, kColumn, TILE_LADDER_TOP);
      }
      Place(c.x, 128);
      game.climbing_up = game.climbing_down = 0;
      game.player_pose = POSE_FACING_RIGHT;
      Step();
      Step({key});
      EXPECT_EQ(game.player_pose == 2, c.enters) << c.x;
      EXPECT_EQ(game.player_x, c.enters ? 16 * kColumn : c.x) << c.x;
      EXPECT_EQ(game.player_y, c.enters ? (key == KEY_DOWN ? 129 : 127) : 128) << c.x;
    }
  }
}

TEST_F(PlayerFixture, BrokenLadderHoldsButCannotBeClimbedInto) {
  game.stage_index = 0;  // stage 1, column 24: broken cells in rows 14 and 15
  Place(24 * 16, 12 * 16 - 32);
  Steps(40, {KEY_DOWN});
  EXPECT_EQ(game.player_y + 32, 14 * 16);  // feet on top of the broken cells
  EXPECT_EQ(game.climbing_down, 1);
  Steps(10);
  EXPECT_EQ(game.player_y + 32, 14 * 16);  // hanging after release
  EXPECT_EQ(game.climbing_down, 1);
  Steps(5, {KEY_UP});
  EXPECT_EQ(game.player_y + 32, 14 * 16 - 5);
}

TEST_F(PlayerFixture, LadderUnderAWallIsClimbedToTheWallThenDropsBack) {
  game.stage_index = 0;  // stage 1, column 21: a wall cell above the ladder in row 38
  Place(21 * 16, 39 * 16 - 32);
  Steps(40, {KEY_UP});
  EXPECT_EQ(game.player_y, 576);
  Steps(20);
  EXPECT_EQ(game.climbing_up, 0);
  EXPECT_EQ(game.player_y, 39 * 16 - 32);
}

TEST_F(PlayerFixture, BothLadderKeysInTheMiddleOfALadderDoNotMove) {
  game.stage_index = 0;  // stage 1, column 7: a long ladder from row 12 to 16
  Place(7 * 16, 12 * 16 - 32);
  Steps(20, {KEY_DOWN});
  const int y = game.player_y;
  Steps(5, {KEY_UP, KEY_DOWN});
  EXPECT_EQ(game.player_y, y);
  EXPECT_EQ(game.climbing_up, 1);
}

TEST_F(PlayerFixture, ItemsScoreAndEmptyTheirCell) {
  game.stage_index = 0;
  Place(45 * 16 - 8, 16 * 16 - 16);  // centre on the parasol in row 16, column 45
  game.climbing_down = 1;            // held, so nothing else moves
  game.stage_frame = 77;
  Step({KEY_DOWN});
  EXPECT_EQ(game.score, 400);
  EXPECT_EQ(game.stage_map[0][16][45], TILE_EMPTY);
  EXPECT_EQ(game.item_popup_value, 1);
  EXPECT_EQ(game.item_popup_frame, 77);
  EXPECT_EQ(game.item_popup_x, 45 * 16 - 8);
}

TEST_F(PlayerFixture, DrinkScoresEightHundred) {
  game.stage_index = 1;  // stage 2's drink: row 26, column 30
  Place(30 * 16 - 8, 26 * 16 - 16);
  game.climbing_down = 1;
  Step({KEY_DOWN});
  EXPECT_EQ(game.score, 800);
  EXPECT_EQ(game.item_popup_value, 2);
  EXPECT_EQ(game.stage_map[1][26][30], TILE_EMPTY);
}

TEST(PlayerJump, XWithCInTheSameFrameDoesNotJump) {
  Harness harness;
  harness.StartPlay(0);
  harness.Frame();
  harness.Frame({{SCAN_X, SCAN_C}});
  EXPECT_EQ(game.jumping, 0);
  harness.Frame();
  harness.Frame({{SCAN_C}});
  EXPECT_EQ(game.jumping, 1);
}

TEST_F(PlayerFixture, TheLiftCarriesNothing) {
  game.stage_index = 3;  // stage 4's lift: column 40
  auto run_to = [&](int last_frame, std::initializer_list<int> held = {}) {
    while (game.stage_frame <= last_frame) {
      UpdateShiftingFloors();
      Step(held);
    }
  };
  // Going down: the figure drops one row onto the lift at every move.
  game.stage_frame = 0;
  Place(40 * 16, 7 * 16 - 32);
  for (int move = 0; move < 4; ++move) {
    run_to(move * 100 + 50);
    EXPECT_EQ(game.player_y, (7 + move) * 16 - 32) << move;
    EXPECT_EQ(game.player_dead, 0) << move;
  }
  // Going up: from the upper cell the figure drops onto the lower one.
  game.stage_frame = 1500;  // rows 20 and 22
  Place(40 * 16, 20 * 16 - 32);
  run_to(1550);
  EXPECT_EQ(game.player_y, 20 * 16 - 32);
  run_to(1650);  // rows 19 and 21: the upper cell is inside the body now
  EXPECT_EQ(game.player_y, 21 * 16 - 32);
  EXPECT_EQ(game.player_dead, 0);
  run_to(1750);  // rows 18 and 20: from the lower cell it falls out of the lane
  EXPECT_EQ(game.player_dead, 1);
}

TEST_F(PlayerFixture, FallingOutBelowTheGridIsFatal) {
  game.stage_index = 0;  // stage 1's bottom row has a ladder cell at column 6
  Place(6 * 16, 39 * 16 - 32);
  int frames = 0;
  while (game.player_dead == 0 && frames < 30) {
    Step();
    ++frames;
  }
  EXPECT_EQ(game.player_dead, 1);
  EXPECT_EQ((game.player_y + 32) / 16, 40);
}

}  // namespace
