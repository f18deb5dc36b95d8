// A run: the intro, play, the clear, death, game over, the high scores and
// the ending, driven through the real frame loop.
#include "flow/flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/game_state.h"
#include "core/input.h"
#include "harness.h"
#include "objects/objects.h"

namespace {

using Calls = std::vector<std::string>;

bool Contains(const Calls& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The sound calls of the last frame but the title music's stop, which every
// frame of a run repeats.
Calls RunSounds(const Harness& harness) {
  // Sounds() is cut down to what a frame adds of its own, so tests can ask for an exact list or
  // for an empty one.
  Calls sounds = harness.Sounds();
  std::erase(sounds, "stop sound/title2.ogg");
  return sounds;
}

// Puts the figure on a goal spot (standing on its floor) during play.
void StandAt(int x, int y) {
  // Only the position and the fall speed are set. Jumping, climbing and pose keep their values, so
  // a test that depends on them sets them itself, and a test that wants a speed sets it after this
  // call.
  game.player_x = x;
  game.player_y = y;
  game.player_vy = 0.0;
}

TEST(Intro, LastsTwoHundredFramesAndMusicStartsOnTheThirdPlayFrame) {
  Harness harness;
  harness.StartRun();
  // StartRun has already run the first intro frame, so the sounds of that frame can be read here,
  // and the 199 frames that follow make up the 200.
  EXPECT_EQ(harness.Sounds(), (Calls{"stop sound/title2.ogg", "start sound/start.ogg 1"}));
  harness.Frames(199);
  EXPECT_EQ(game.scene_counter, SCENE_PLAY);
  harness.Frame();
  EXPECT_EQ(game.scene_counter, SCENE_PLAYING);
  EXPECT_EQ(game.stage_frame, 1);
  harness.Frame();
  // This is the second play frame. Checking that the music has not started yet pins the start to
  // exactly the third.
  EXPECT_FALSE(Contains(harness.Sounds(), "start sound/stage1.ogg 3"));
  harness.Frame();
  EXPECT_TRUE(Contains(harness.Sounds(), "start sound/stage1.ogg 3"));
  EXPECT_EQ(game.current_music, 0);
}

TEST(Hud, ScoreFormatsAndBonus) {
  struct Case {
    int score;
    const char* text;  // nullptr: no score text
  };
  // Six digits are a least width, not a limit: 1234500 is shown with all seven. A score below zero
  // drops the score text alone; the stage and the lives are still drawn.
  const Case cases[] = {
      {0, "text SCORE = 000000 10 10 14"},        {100, "text SCORE = 000100 10 10 14"},
      {999, "text SCORE = 000999 10 10 14"},      {1000, "text SCORE = 001000 10 10 14"},
      {9900, "text SCORE = 009900 10 10 14"},     {10000, "text SCORE = 010000 10 10 14"},
      {99900, "text SCORE = 099900 10 10 14"},    {100000, "text SCORE = 100000 10 10 14"},
      {1234500, "text SCORE = 1234500 10 10 14"}, {-100, nullptr},
  };
  for (const Case& c : cases) {
    Harness harness;
    harness.StartPlay(0);
    game.score = c.score;
    harness.Frame();
    const Calls draws = harness.Draws();
    // rfind with position 0 matches only at the start of the string, so this finds a score text
    // with whatever number it carries. For the negative score none at all may be drawn.
    const bool has_score = std::any_of(draws.begin(), draws.end(), [](const std::string& d) {
      return d.rfind("text SCORE", 0) == 0;
    });
    if (c.text == nullptr) {
      EXPECT_FALSE(has_score) << c.score;
    } else {
      EXPECT_TRUE(Contains(draws, c.text)) << c.score;
    }
    EXPECT_TRUE(Contains(draws, "text STAGE = 1 350 10 14"));
    EXPECT_TRUE(Contains(draws, "text LIFE = 3 600 10 14"));
  }
}

TEST(Hud, BonusFallsEveryFourSecondsWithoutLimit) {
  struct Case {
    int stage_frame;
    int bonus;
  };
  // The bonus is 5500 less 100 for each full 240 frames: 13199 / 240 gives 54, so 5500 - 5400 =
  // 100, and 13440 / 240 gives 56, so -100. It is worked out from the stage frame as it stands
  // before the frame counts it up, or 239 would already give 5400.
  const Case cases[] = {{0, 5500},    {239, 5500}, {240, 5400},
                        {13199, 100}, {13200, 0},  {13440, -100}};
  for (const Case& c : cases) {
    Harness harness;
    harness.StartPlay(0);
    game.stage_frame = c.stage_frame;
    harness.Frame();
    EXPECT_EQ(game.bonus, c.bonus) << c.stage_frame;
  }
}

TEST(StageClear, GoalStartsTwoHundredFiftyFramesThenTheNextStage) {
  Harness harness;
  harness.StartPlay(0);
  harness.Frames(10);
  game.score = 1200;
  StandAt(464, 560);
  harness.Frame();
  EXPECT_EQ(game.scene_counter, 301);
  // The bonus is read on the frame that reaches the goal, because this value is what the last
  // clear frame adds to the score.
  const int bonus = game.bonus;
  harness.Frame();  // 301: music still playing
  EXPECT_TRUE(RunSounds(harness).empty());
  harness.Frame();  // 302
  EXPECT_EQ(RunSounds(harness), (Calls{"stop sound/stage1.ogg", "start sound/clear.ogg 1"}));
  EXPECT_TRUE(Contains(harness.Draws(), "image picture/goal2.png 408 560 1"));
  EXPECT_TRUE(Contains(harness.Draws(), "image picture/chara0.png 464 560 1"));
  // The frames 303 to 549 must leave the score alone: the bonus is paid in one piece on 550, not
  // counted up during the clear.
  harness.Frames(247);  // up to 549
  EXPECT_EQ(game.score, 1200);
  harness.Frame();  // 550
  EXPECT_EQ(game.score, 1200 + bonus);
  EXPECT_EQ(game.stage_index, 1);
  EXPECT_EQ(game.scene_counter, 0);
  // By the end of a clear the count is zero. After a death it is carried into the intro instead,
  // as the StageStart test shows.
  EXPECT_EQ(game.active_object_count, 0);
  harness.Frame();
  EXPECT_TRUE(Contains(harness.Draws(), "text STAGE 2 340 300 22"));
  EXPECT_EQ(game.player_x, 64);
}

TEST(StageClear, FigureIsStoodOnTheFloorLineUnlessOnALadder) {
  struct Case {
    int stage, x, y, pose;
    int y_after;
    bool drawn;
  };
  // The floor line belongs to the stage: 560 on the first, 544 on the fourth. A figure that
  // reaches the goal at y 500 is set down to 560 by the first clear frame.
  const Case cases[] = {
      {0, 464, 500, 0, 560, true},  // mid-air on the goal spot
      {3, 96, 490, 1, 544, true},
      {1, 384, 520, 2, 520, false},  // pose 2: not drawn, left where it is
  };
  for (const Case& c : cases) {
    Harness harness;
    harness.StartPlay(c.stage);
    StandAt(c.x, c.y);
    game.jumping = 1;
    harness.Frame();
    ASSERT_EQ(game.scene_counter, 301) << c.stage;
    // The pose is changed between the two frames, so the goal is reached with the figure as placed
    // and the first clear frame, which stands it on the floor, sees the pose under test.
    game.player_pose = static_cast<PlayerPose>(c.pose);
    harness.Frame();
    EXPECT_EQ(game.player_y, c.y_after) << c.stage;
    const Calls draws = harness.Draws();
    const bool drawn = std::any_of(draws.begin(), draws.end(), [](const std::string& d) {
      return d.rfind("image picture/chara0", 0) == 0;
    });
    EXPECT_EQ(drawn, c.drawn) << c.stage;
  }
}

TEST(StageClear, NegativeBonusLowersTheScore) {
  Harness harness;
  harness.StartPlay(0);
  game.score = 1000;
  game.stage_frame = 14000;  // bonus 5500 - 58 x 100 = -300
  StandAt(464, 560);
  harness.Frame();
  EXPECT_EQ(game.bonus, -300);
  // The clear runs from 301 to 550, which is 250 frames, and the last one adds the bonus: 1000 -
  // 300 = 700.
  harness.Frames(250);
  EXPECT_EQ(game.score, 700);
}

TEST(StageStart, IntroPutsTheAttemptBackToItsStart) {
  Harness harness;
  harness.StartPlay(0);
  harness.Frames(400);
  // These values spoil the attempt in different places: a moved object, a live record far down the
  // table and a popup under way. The intro has to undo them all.
  game.object_table[0][1].x = 5;
  game.object_table[0][40].live = 1;
  game.item_popup_frame = 9;
  game.player_dead = 1;
  harness.Frame();
  // The death sequence takes 301 frames, counted from 0 to 300.
  harness.Frames(301);
  // The speed is set only after the death sequence has ended, so the zero found below is the work
  // of the intro frame and not of the sequence.
  game.player_vy = 3.5;
  harness.Frame();  // the intro again
  // The stage's whole table is compared byte by byte, so a record left changed anywhere in it
  // fails, not just the two touched above.
  EXPECT_EQ(std::memcmp(game.object_table[0], object_table_initial[0], sizeof game.object_table[0]),
            0);
  EXPECT_EQ(game.player_vy, 0.0);
  EXPECT_EQ(game.item_popup_frame, 0);
  EXPECT_EQ(game.stage_frame, 0);
  EXPECT_EQ(game.player_x, 32);
  EXPECT_EQ(game.player_y, 80);
  EXPECT_EQ(game.active_object_count, 3);  // kept until the first set-up step
}

// A crab walking left on stage 1's top floor, jumped over by a figure
// running right: the centres pass within 8 pixels while the feet are high.
TEST(JumpOver, OneHundredOncePerJumpShownWhereTheObjectWas) {
  Harness harness;
  harness.StartPlay(0);
  harness.Frames(2);  // the timetable's set-up: records 0 and 1 counted
  game.object_table[0][0] = StageObject{.x = 240, .y = 96, .kind = KIND_WALKER_LEFT, .live = 1};
  // It starts 6 pixels behind the first, so the same jump passes both. It would come within 8
  // pixels three frames after the first one, and a bonus paid per object would make the score 200.
  game.object_table[0][1] =
      StageObject{.x = 246, .y = 96, .kind = KIND_WALKER_LEFT, .live = 1};  // a second one
  StandAt(200, 80);
  // X is pressed in this frame only, and the direction stays held in the loop. The loop's k
  // therefore counts frames after the take-off.
  harness.Frame({{SCAN_X, SCAN_RIGHT}});
  ASSERT_EQ(game.jumping, 1);
  int bonus_frames = 0;
  std::string text;
  // The loop ends early on a death, so a collision is reported by the check on player_dead below.
  for (int k = 1; k <= 40 && game.player_dead == 0; ++k) {
    harness.Frame({{SCAN_RIGHT}});
    for (const std::string& draw : harness.Draws()) {
      if (draw.rfind("text 100 ", 0) == 0) {
        ++bonus_frames;
        // The last text drawn replaces the earlier ones. Its x is still the 224 at which the first
        // crab was passed (240 - 16, with the figure at 200 + 16 = 216, 8 pixels away), so the
        // text does not follow the crab.
        text = draw;
      }
    }
    if (k == 32) {
      EXPECT_EQ(game.jumping, 0);  // landed: the text is gone from now on
    }
  }
  EXPECT_EQ(game.player_dead, 0);
  EXPECT_EQ(game.score, 100);  // two jumped, one bonus
  EXPECT_EQ(text, "text 100 224 96 9");
  // From the 15th frame after the take-off (both have closed 16 pixels) to
  // the 31st; the landing in the 32nd clears it.
  EXPECT_EQ(bonus_frames, 17);
}

TEST(JumpOver, ABonusLeftByALostLifeNeverShows) {
  Harness harness;
  harness.StartPlay(0);
  game.jump_over_bonus = 1;
  game.player_dead = 1;
  harness.Frame();
  // 301 frames of the death sequence and 200 of the intro bring the run to the edge of play.
  harness.Frames(301 + 200);
  harness.Frame();  // the first play frame of the new attempt
  for (const std::string& draw : harness.Draws()) EXPECT_NE(draw.rfind("text 100 ", 0), 0u);
  EXPECT_EQ(game.jump_over_bonus, 0);
}

TEST(StageClear, GoalSpotsOfEveryStage) {
  struct Case {
    int stage;
    int x, y;
    bool reached;
  };
  // The x must match exactly, as 463 and 257 show, while the y may lie up to 64 pixels above the
  // floor line: 496 for 560, 480 for 544. The second stage has two spots, and the space between
  // them does not count.
  const Case cases[] = {
      {0, 464, 560, true},  {0, 463, 560, false}, {0, 464, 495, false}, {0, 464, 496, true},
      {1, 384, 560, true},  {1, 464, 560, true},  {1, 424, 560, false}, {2, 256, 560, true},
      {2, 257, 560, false}, {3, 96, 544, true},   {3, 96, 479, false},  {3, 96, 480, true},
  };
  for (const Case& c : cases) {
    Harness harness;
    harness.StartPlay(c.stage);
    game.climbing_up = 1;  // held in place for the test frame
    game.player_pose = POSE_ON_LADDER;
    StandAt(c.x, c.y);
    harness.Frame();
    EXPECT_EQ(game.scene_counter == 301, c.reached) << c.stage << " " << c.x << " " << c.y;
  }
}

TEST(StageClear, DeathInTheSameFrameWinsOverTheGoal) {
  Harness harness;
  harness.StartPlay(0);
  StandAt(464, 559);
  // The speed goes in after StandAt, which zeroes it. One pixel above the floor, the figure lands
  // within this frame, so the goal and the deadly landing fall together.
  game.player_vy = -11.0;  // lands hard on the goal spot
  harness.Frame();
  EXPECT_EQ(game.scene_counter, SCENE_DEATH);
}

TEST(Death, SequenceSoundsPicturesAndTheLifeTaken) {
  Harness harness;
  harness.StartPlay(0);
  harness.Frames(5);
  game.stage_map[0][26][3] = TILE_EMPTY;  // an item taken in this attempt
  game.player_dead = 1;
  harness.Frame();
  ASSERT_EQ(game.scene_counter, SCENE_DEATH);
  // The position is taken once, as the sequence begins. The pictures are expected at fixed offsets
  // from it, so the figure must not move while it is dying.
  const int x = game.player_x;
  const int y = game.player_y;
  // The picture makes a quarter turn every 10 frames, beginning with a quarter already made:
  // frames 0 to 9 use the first angle, 30 to 39 the last, and 40 starts over. The 160 frames hold
  // four full turns.
  const char* angles[] = {"1.570796327", "3.141592654", "4.712388981", "0.000000000"};
  for (int d = 0; d <= 300; ++d) {
    harness.Frame();
    const Calls sounds = RunSounds(harness);
    if (d == 0) {
      EXPECT_EQ(sounds, (Calls{"stop sound/stage1.ogg", "start sound/bomb.mp3 1"}));
    } else if (d == 20) {
      EXPECT_EQ(sounds, (Calls{"start sound/death.ogg 1"}));
    } else {
      EXPECT_TRUE(sounds.empty()) << d;
    }
    const Calls draws = harness.Draws();
    char expected[128];
    if (d < 160) {
      std::snprintf(expected, sizeof expected, "rotated picture/chara5.png %d %d 1 %s", x + 8,
                    y + 16, angles[(d / 10) % 4]);
      EXPECT_TRUE(Contains(draws, expected)) << d;
    } else if (d < 300) {
      // From frame 160 the second picture lies 8 pixels lower and keeps one angle. The life is
      // still not taken; that happens on frame 300.
      std::snprintf(expected, sizeof expected, "rotated picture/chara6.png %d %d 1 1.570796327",
                    x + 8, y + 24);
      EXPECT_TRUE(Contains(draws, expected)) << d;
      EXPECT_EQ(game.lives, 3);
    }
  }
  EXPECT_EQ(game.lives, 2);
  EXPECT_EQ(game.scene_counter, 0);
  EXPECT_EQ(game.death_counter, 0);
  EXPECT_EQ(game.player_dead, 0);
  harness.Frame();  // the same stage's intro puts the item back
  EXPECT_EQ(game.stage_map[0][26][3], TILE_PARASOL);
  EXPECT_EQ(game.stage_index, 0);
}

TEST(GameOver, LastLifeEntersTheScoreAndWaitsForAFreshX) {
  Harness harness;
  harness.StartPlay(1);
  // With 0 lives left the figure still plays. The game is over only when a death takes the count
  // to -1.
  game.lives = 0;
  game.score = 2300;
  game.player_dead = 1;
  harness.Frame();
  harness.Frames(301, {{SCAN_X}});  // X held through the death sequence
  EXPECT_EQ(game.scene_counter, SCENE_GAME_OVER);
  EXPECT_EQ(game.lives, -1);
  // The score enters the table as the death sequence ends, before the game over screen has been
  // answered.
  EXPECT_EQ(game.high_scores[0], 2300);
  harness.Frame({{SCAN_X}});
  EXPECT_EQ(game.scene_counter, SCENE_GAME_OVER);  // still the same press
  const Calls draws = harness.Draws();
  EXPECT_TRUE(Contains(draws, "text LIFE = -1 600 10 14"));
  EXPECT_TRUE(Contains(draws, "image picture/scoreaa.png 230 250 0"));
  EXPECT_TRUE(Contains(draws, "text GAME OVER 320 270 18"));
  EXPECT_TRUE(Contains(draws, "text SCORE = 2300 310 330 18"));
  EXPECT_TRUE(Contains(draws, "text 1  002300 330 400 14"));
  EXPECT_TRUE(Contains(draws, "text 5  000000 330 520 14"));
  // A frame without keys releases X, so the next X is a new press and is accepted.
  harness.Frame();
  harness.Frame({{SCAN_X}});
  const Calls last = harness.Draws();
  EXPECT_TRUE(Contains(last, "text SCORE = 0 310 330 18"));  // drawn after the reset
  EXPECT_TRUE(Contains(last, "text LIFE = 3 600 10 14"));
  EXPECT_TRUE(Contains(last, "text STAGE = 2 350 10 14"));  // the practice stage
  harness.Frame();
  EXPECT_EQ(game.title_phase, 0);
  EXPECT_EQ(game.in_game, 0);
  EXPECT_EQ(game.scene_counter, 0);
  EXPECT_EQ(harness.Sounds(), (Calls{"start sound/title2.ogg 3"}));
}

TEST(Ending, LastClearInsertsTheScoreShowsTheEndingAndReturns) {
  Harness harness;
  harness.StartPlay(3);
  game.score = 5000;
  harness.Frames(3);
  StandAt(96, 544);
  harness.Frame();
  harness.Frames(249);  // 301..549
  harness.Frame();      // 550: the last clear frame shows no HUD
  EXPECT_EQ(game.scene_counter, SCENE_HIGH_SCORE);
  EXPECT_FALSE(Contains(harness.Draws(), "text LIFE = 3 600 10 14"));
  // The score is read after frame 550 has added the bonus, so it is the full sum that the table
  // must receive.
  const int final_score = game.score;
  harness.Frame();  // 235: black
  EXPECT_TRUE(harness.Draws().empty());
  EXPECT_EQ(game.high_scores[0], final_score);
  harness.Frame();  // the ending
  EXPECT_EQ(harness.Sounds(), (Calls{"stop sound/title2.ogg", "start sound/ED.ogg 1"}));
  const Calls draws = harness.Draws();
  EXPECT_TRUE(Contains(draws, "text GAME CLEAR!! 240 160 30"));
  EXPECT_TRUE(Contains(draws, "text HISCORE 320 300 22"));
  EXPECT_TRUE(Contains(draws, "text THANK YOU FOR PLAYING 130 500 30"));
  EXPECT_TRUE(Contains(draws, "text PLESS 3 BUTTON 550 570 18"));
  harness.Frame();
  // The exact list shows that the ending music is not started again on its second frame; only the
  // title music's stop repeats.
  EXPECT_TRUE(harness.Sounds() == (Calls{"stop sound/title2.ogg"}));  // started once
  harness.Frame({{SCAN_X}});
  const Calls last = harness.Draws();
  EXPECT_TRUE(Contains(last, "text SCORE = 0 280 240 22"));
  EXPECT_TRUE(Contains(last, "text STAGE = 4 350 10 14"));  // HUD once, over the ending
  EXPECT_FALSE(Contains(harness.Sounds(), "stop sound/ED.ogg"));
  harness.Frame();
  EXPECT_EQ(game.title_phase, 0);
  EXPECT_EQ(game.stage_index, 3);
  EXPECT_EQ(harness.Sounds(), (Calls{"start sound/title2.ogg 3"}));  // the ending plays on
}

TEST(HighScores, InsertKeepsTheTableDescendingAndEqualScoresBelow) {
  struct Case {
    std::vector<int> table;
    int score;
    std::vector<int> expected;
  };
  // A new score goes below its equals: 500 against a last place of 500 falls off the table, as
  // does -300 under five zeros. 650 goes in fourth, pushing 600 down and 500 out.
  const Case cases[] = {
      {{5000, 3000, 3000, 1000, 0}, 3000, {5000, 3000, 3000, 3000, 1000}},
      {{0, 0, 0, 0, 0}, 0, {0, 0, 0, 0, 0}},
      {{0, 0, 0, 0, 0}, -300, {0, 0, 0, 0, 0}},
      {{900, 800, 700, 600, 500}, 500, {900, 800, 700, 600, 500}},
      {{900, 800, 700, 600, 500}, 1000, {1000, 900, 800, 700, 600}},
      {{900, 800, 700, 600, 500}, 650, {900, 800, 700, 650, 600}},
  };
  for (const Case& c : cases) {
    Harness harness;
    // InsertHighScore takes the score and the table from the game state, so both are filled in
    // first; a case's table must hold exactly the five places compared below.
    std::copy(c.table.begin(), c.table.end(), game.high_scores);
    game.score = c.score;
    InsertHighScore();
    EXPECT_EQ(std::vector<int>(game.high_scores, game.high_scores + 5), c.expected) << c.score;
  }
}

}  // namespace
