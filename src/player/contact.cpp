// Contact with the stage objects: touching one kills the figure, and jumping
// over one scores 100 once per jump, and keeps where the object stood: its
// "100" shows there until the jump lands.
#include "player/contact.h"

#include <cstdint>

#include "core/assets.h"
#include "core/game_state.h"
#include "platform/platform.h"

namespace {

// The jump-over window: centres within this many pixels sideways...
constexpr int kJumpOverReach = 8;
// ...and the object's top 1 to 59 pixels below the figure's feet.
constexpr int kJumpOverDepth = 60;
constexpr int kPlayerHeight = 32;

}  // namespace

void CheckObjectContact() {
  const int px = game.player_x;
  const int py = game.player_y;
  const StageObject* objects = game.object_table[game.stage_index];
  // Every counted record, live or not: a dormant one kills at its start position.
  for (int i = 0; i < game.active_object_count; ++i) {
    const StageObject& object = objects[i];
    const int64_t dx = (px + 8) - (object.x + 8);
    const int64_t dy = (py + 16) - (object.y + 8);
    if (dx * dx + dy * dy <= CONTACT_DISTANCE_SQ) game.player_dead = true;

    const int depth = object.y - (py + kPlayerHeight);
    if (game.jumping && dx >= -kJumpOverReach && dx <= kJumpOverReach && depth > 0 &&
        depth < kJumpOverDepth && !game.jump_over_bonus) {
      game.score += JUMP_OVER_POINTS;
      game.jump_over_x = object.x;
      game.jump_over_y = object.y;
      StartSound(assets.coin_sound, PLAY_ONCE);
      game.jump_over_bonus = true;
    }
  }
}
