// Contact with an object kills the figure; jumping over one scores 100 once
// per jump and leaves a "100" where the object stood.
#include "player/contact.h"

#include <gtest/gtest.h>

#include <string>

#include "core/game_state.h"
#include "flow/flow.h"
#include "object_stage.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "player/render.h"

namespace {

constexpr int kPlayerX = 400;
constexpr int kPlayerY = 300;  // feet at y 332

// Stage 2 with the figure standing at (kPlayerX, kPlayerY) and `count` records
// counted, each dormant at (0, 0) unless a test places it.
class Contact : public ::testing::Test {
 protected:
  void SetUp() override {
    StartStageObjects(1);
    for (StageObject& record : game.object_table[1]) record = StageObject{};
    game.player_x = kPlayerX;
    game.player_y = kPlayerY;
    game.active_object_count = 1;
    PresentFrame();  // empties the call log
  }
  void Place(int index, int x, int y) {
    Record(index).x = x;
    Record(index).y = y;
    Record(index).live = 1;
  }
  int CountCalls(CallKind kind, const char* name) {
    int count = 0;
    for (int i = 0; i < GetCallCount(); ++i) {
      const CallRecord& call = GetCall(i);
      if (call.kind == kind && (name == nullptr || std::string(call.name) == name)) ++count;
    }
    return count;
  }
};

TEST_F(Contact, OnACommonFloorBoxesTouchingKill) {
  struct Case {
    int dx;
    int dead;
  };
  for (const Case c : {Case{16, 1}, Case{-16, 1}, Case{17, 0}, Case{-17, 0}, Case{0, 1}}) {
    game.player_dead = 0;
    Place(0, kPlayerX + c.dx, kPlayerY + 16);  // standing on the same floor
    CheckObjectContact();
    EXPECT_EQ(game.player_dead, c.dead) << "dx " << c.dx;
  }
}

TEST_F(Contact, FromAboveTheObjectKillsOnceSevenPixelsIn) {
  struct Case {
    int y;
    int dead;
  };
  for (const Case c : {Case{kPlayerY - 10, 0}, Case{kPlayerY - 9, 1}, Case{kPlayerY + 26, 0},
                       Case{kPlayerY + 25, 1}}) {
    game.player_dead = 0;
    Place(0, kPlayerX, c.y);
    CheckObjectContact();
    EXPECT_EQ(game.player_dead, c.dead) << "object y " << c.y;
  }
}

TEST_F(Contact, DormantRecordsBelowTheCountKillAndThoseBeyondItDoNot) {
  Record(1) = StageObject{kPlayerX, kPlayerY + 16};  // dormant
  game.active_object_count = 2;
  CheckObjectContact();
  EXPECT_EQ(game.player_dead, 1);

  game.player_dead = 0;
  game.active_object_count = 1;
  CheckObjectContact();
  EXPECT_EQ(game.player_dead, 0);
}

TEST_F(Contact, WithNoRecordCountedNothingIsTestedOrDrawn) {
  Place(0, kPlayerX, kPlayerY + 16);
  game.active_object_count = 0;
  game.jumping = 1;
  CheckObjectContact();
  EXPECT_EQ(game.player_dead, 0);
  EXPECT_EQ(game.score, 0);
  EXPECT_EQ(GetCallCount(), 0);
}

// The jump-over window: the object's top 1 to 59 pixels below the feet and
// the centres within 8 pixels sideways, while jumping.
TEST_F(Contact, JumpOverWindow) {
  struct Case {
    int dx, depth, jumping;
    int points;
  };
  // clang-format off
  const Case cases[] = {
      // dx  depth  jumping  points
      {  0,  20,    1,       100},
      {  8,   1,    1,       100},
      { -8,  59,    1,       100},
      {  9,  20,    1,         0},
      { -9,  20,    1,         0},
      {  0,   0,    1,         0},
      {  0,  60,    1,         0},
      {  0,  20,    0,         0},  // a fall is not a jump
  };
  // clang-format on
  for (const Case& c : cases) {
    SetUp();
    game.jumping = c.jumping;
    Place(0, kPlayerX + c.dx, kPlayerY + 32 + c.depth);
    CheckObjectContact();
    EXPECT_EQ(game.score, c.points) << "dx " << c.dx << " depth " << c.depth;
    EXPECT_EQ(game.jump_over_bonus, c.points > 0 ? 1 : 0);
    EXPECT_EQ(game.player_dead, 0) << "the window never touches the contact circle";
  }
}

// A play frame's contact test, then the draw of its points.
void ContactFrame() {
  CheckObjectContact();
  DrawJumpOverPoints(game);
}

TEST_F(Contact, OneBonusPerJumpWithItsTextWhereTheObjectStood) {
  game.jumping = 1;
  game.active_object_count = 2;
  Place(0, kPlayerX + 2, kPlayerY + 50);
  Place(1, kPlayerX - 3, kPlayerY + 40);
  ContactFrame();
  EXPECT_EQ(game.score, 100);
  EXPECT_EQ(game.jump_over_x, kPlayerX + 2);
  EXPECT_EQ(game.jump_over_y, kPlayerY + 50);
  EXPECT_EQ(CountCalls(CallKind::SoundStart, nullptr), 1);
  ASSERT_EQ(CountCalls(CallKind::Text, "100"), 1);

  // Next frame: the object has moved on, the figure is still in the air.
  PresentFrame();
  Place(0, kPlayerX + 40, kPlayerY + 50);
  ContactFrame();
  EXPECT_EQ(game.score, 100);
  EXPECT_EQ(CountCalls(CallKind::SoundStart, nullptr), 0);
  ASSERT_EQ(CountCalls(CallKind::Text, "100"), 1);
  for (int i = 0; i < GetCallCount(); ++i) {
    if (GetCall(i).kind != CallKind::Text) continue;
    EXPECT_EQ(GetCall(i).x, kPlayerX + 2);
    EXPECT_EQ(GetCall(i).y, kPlayerY + 50);
  }

  // Landed: the bonus flag is down and nothing is drawn.
  PresentFrame();
  game.jump_over_bonus = 0;
  game.jumping = 0;
  ContactFrame();
  EXPECT_EQ(CountCalls(CallKind::Text, "100"), 0);
}

}  // namespace
