/*
 * Moves the figure by one frame against the tile grid, with position, speed and flags kept in the
 * shared `game`. Walking comes first, then one vertical step by player_vy, then the steps that
 * read the grid at the new place. The climbing flags and `jumping` tie these together: a climbing
 * figure neither walks, lands nor takes off, and a jumping one cannot enter a ladder. The picture
 * and the item's points have their own update calls, which build on the pose and frame number
 * stored here.
 */
#include "player/player.h"

#include "core/assets.h"
#include "core/game_state.h"
#include "platform/platform.h"
#include "world/stage_map.h"

namespace {

// The grid is read only at these points of the figure's 16 x 32 box.
int RightUpperProbe() {
  return TileAt(game.player_x + 16, game.player_y);
}
int RightLowerProbe() {
  return TileAt(game.player_x + 16, game.player_y + 16);
}
int LeftUpperProbe() {
  return TileAt(game.player_x, game.player_y);
}
int LeftLowerProbe() {
  return TileAt(game.player_x, game.player_y + 16);
}
int FootProbe() {
  return TileAt(game.player_x + 8, game.player_y + 32);
}
// One pixel above FootProbe, so climbing up goes on until the whole box has left the ladder, while
// climbing down looks at the tile under the feet.
int LowestBodyRowProbe() {
  return TileAt(game.player_x + 8, game.player_y + 31);
}
int CentreProbe() {
  return TileAt(game.player_x + 8, game.player_y + 16);
}

// Feet below the bottom row of the grid: the figure has fallen out of the stage.
bool FootBelowGrid() {
  return (game.player_y + 32) / TILE_SIZE > MAP_ROWS - 1;
}

bool Climbing() {
  return game.climbing_down || game.climbing_up;
}

// A ladder is entered only with the figure's centre at least 3 pixels inside
// both edges of its column.
bool CentredOnColumn() {
  const int offset = game.player_x % TILE_SIZE;
  return offset < 5 || offset > 10;
}

// Picks the column under the figure's centre: with 16-pixel tiles, x = 100 gives 96 and x = 107
// gives 112.
int SnapToColumn(int x) {
  return (x + 8) / TILE_SIZE * TILE_SIZE;
}

void WalkRight() {
  if (GetKeyCount(KEY_RIGHT) < 1 || Climbing()) return;
  if (game.player_x >= PLAYER_MAX_X) {
    game.player_x = PLAYER_MAX_X;
  } else if (!(RightUpperProbe() == TILE_WALL && RightLowerProbe() == TILE_WALL)) {
    ++game.player_x;
  }
  game.player_pose = POSE_FACING_RIGHT;
  game.climb_frame = 0;
}

void WalkLeft() {
  if (GetKeyCount(KEY_LEFT) < 1 || Climbing()) return;
  if (game.player_x <= PLAYER_MIN_X) {
    game.player_x = PLAYER_MIN_X;
  } else if (!(LeftUpperProbe() == TILE_WALL && LeftLowerProbe() == TILE_WALL)) {
    --game.player_x;
  }
  game.player_pose = POSE_FACING_LEFT;
  game.climb_frame = 0;
}

void Land() {
  if (Climbing()) return;
  if (FootBelowGrid()) {
    game.player_dead = true;
    return;
  }
  if (!IsPlayerFloor(FootProbe())) return;
  // Must come before the speed is cleared. From rest, 20 gravity steps give -10.0, which is
  // survived; the 21st gives -10.5, which kills.
  if (game.player_vy < FATAL_FALL_SPEED) game.player_dead = true;
  // A fall can end inside the floor tile, so y goes back up to the tile line: 100 becomes 96.
  if (game.player_y % TILE_SIZE != 0) game.player_y = game.player_y / TILE_SIZE * TILE_SIZE;
  game.player_vy = 0.0;
  game.jumping = false;
  // Lets the next jump score in CheckObjectContact.
  game.jump_over_bonus = false;
}

void TakeOff() {
  // A count of exactly 1 keeps a held key from jumping again on landing.
  if (GetKeyCount(KEY_X) != 1 || !IsPlayerFloor(FootProbe()) || Climbing()) return;
  game.player_vy = JUMP_SPEED;
  game.jumping = true;
  StartSound(assets.jump_sound, PLAY_ONCE);
}

void ClimbDown() {
  if (GetKeyCount(KEY_DOWN) < 1 || !IsPlayerClimbable(FootProbe()) || !CentredOnColumn() ||
      game.jumping) {
    return;
  }
  ++game.player_y;
  game.player_x = SnapToColumn(game.player_x);
  game.climbing_down = true;
  game.climbing_up = false;
  game.player_pose = POSE_ON_LADDER;
}

void ClimbUp() {
  if (GetKeyCount(KEY_UP) < 1 || !IsPlayerClimbable(LowestBodyRowProbe()) || !CentredOnColumn() ||
      game.jumping) {
    return;
  }
  --game.player_y;
  game.player_x = SnapToColumn(game.player_x);
  game.climbing_up = true;
  game.climbing_down = false;
  game.player_pose = POSE_ON_LADDER;
}

// Releasing the key in mid-ladder is not enough: the flag stays while the probe still finds a
// hold, so gravity stays off and the figure hangs there.
void LetGo() {
  if (GetKeyCount(KEY_DOWN) == 0 && !IsPlayerHolding(FootProbe())) game.climbing_down = false;
  if (GetKeyCount(KEY_UP) == 0 && !IsPlayerHolding(LowestBodyRowProbe())) game.climbing_up = false;
}

void TakeItem() {
  const int code = CentreProbe();
  if (code != TILE_PARASOL && code != TILE_DRINK) return;
  game.item_popup_value = ItemValue(code);
  game.item_popup_x = game.player_x;
  game.item_popup_y = game.player_y;
  game.score += game.item_popup_value * ITEM_POINTS;
  StartSound(assets.coin_sound, PLAY_ONCE);
  // The same cell CentreProbe read; left filled, it would score again in the next frame.
  game.stage_map[game.stage_index][(game.player_y + 16) / TILE_SIZE]
                [(game.player_x + 8) / TILE_SIZE] = TILE_EMPTY;
  game.item_popup_frame = game.stage_frame;
}

// The climbing picture a held direction key selects (1 or 2), or 0 for no
// change: the two pictures take turns every 10 counts of the hold count.
constexpr int kClimbPictureCounts = 10;
// Counts 1 to 9 give 1, 10 to 19 give 2, and 20 gives 1 again.
int ClimbFrameOf(int count) {
  const int phase = (count % (2 * kClimbPictureCounts)) / kClimbPictureCounts;
  if (phase == 0 && count != 0) return 1;
  if (phase == 1) return 2;
  return 0;
}

}  // namespace

// Land must precede TakeOff, or it would find the floor still underfoot and cancel the new jump.
// Truncation favours rising: from y = 100, speed 7.1 leads to 92, while -0.5 leaves it at 100.
void UpdatePlayer() {
  WalkRight();
  WalkLeft();
  // One vertical rule for everything: y moves by the speed, truncated toward zero.
  game.player_y = static_cast<int32_t>(game.player_y - game.player_vy);
  if (!Climbing()) game.player_vy -= PLAYER_GRAVITY;
  Land();
  TakeOff();
  ClimbDown();
  ClimbUp();
  LetGo();
  TakeItem();
}

void UpdatePlayerPose() {
  if (game.jumping) return;
  if (!Climbing()) {
    const bool walking = GetKeyCount(KEY_LEFT) != 0 || GetKeyCount(KEY_RIGHT) != 0;
    if (!walking && game.player_pose == POSE_ON_LADDER) game.player_pose = POSE_FACING_RIGHT;
  } else if (game.player_pose == POSE_ON_LADDER) {
    if (const int frame = ClimbFrameOf(GetKeyCount(KEY_DOWN)); frame != 0) game.climb_frame = frame;
    // Runs second, so the up key decides when both are held.
    if (const int frame = ClimbFrameOf(GetKeyCount(KEY_UP)); frame != 0) game.climb_frame = frame;
  }
}

bool UpdateItemPopup() {
  if (game.item_popup_frame == 0) return false;
  // Still returns true in this last frame; the test is for equality, so a call must fall on that
  // very frame for the points to go.
  if (game.stage_frame == game.item_popup_frame + ITEM_POPUP_FRAMES) game.item_popup_frame = 0;
  return true;
}
