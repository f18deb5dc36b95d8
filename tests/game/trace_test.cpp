// The trace line of a frame: keys in order, draws, sounds, exact doubles.
#include "shell/trace.h"

#include <gtest/gtest.h>

#include "core/game_state.h"
#include "harness.h"

namespace {

// Compares the complete line, closing newline included, so adding, renaming or reordering a field
// breaks this test.
TEST(Trace, TitleFrameLine) {
  Harness harness;
  harness.Frame({{SCAN_RIGHT}});
  TraceWriter trace;
  const std::string& line = trace.FormatFrame(0);
  EXPECT_EQ(line,
            "{\"frame\":0,\"title_phase\":0,\"in_game\":0,\"scene_counter\":0,\"stage_index\":0,"
            "\"stage_frame\":0,\"score\":0,\"lives\":3,\"bonus\":0,\"death_counter\":0,"
            "\"player_x\":32,\"player_y\":80,\"player_vy\":0,\"jumping\":0,\"climbing_up\":0,"
            "\"climbing_down\":0,\"player_pose\":0,\"player_dead\":0,\"climb_frame\":0,"
            "\"jump_over_bonus\":0,\"item_popup_frame\":0,\"active_object_count\":0,"
            "\"objects\":[],\"tiles\":[],\"high_scores\":[0,0,0,0,0],\"keys\":[0,0,0,0,2],"
            "\"draws\":[[\"image\",\"picture/title.png\",96,72,1],"
            "[\"text\",\"PLESS 3 BUTTON\",300,410,18]],"
            "\"sounds\":[[\"start\",\"sound/title2.ogg\",3]]}\n");
}

TEST(Trace, ObjectsTilesAndDoubles) {
  Harness harness;
  // The index selects both the object table and the map that are traced, so the record and the
  // cells below are set under the same 3.
  game.stage_index = 3;
  game.player_vy = -8.9;
  game.active_object_count = 1;
  // In the traced array vy comes last, after the integers, although it is initialised before dir
  // here.
  game.object_table[3][0] =
      StageObject{.x = 272, .y = 224, .kind = KIND_CLIMBER, .live = 1, .vy = -0.5, .dir = DIR_LEFT};
  // Changed cells are traced as row, column, code. The search text closes the list after two
  // entries, so an unchanged cell listed there would fail the test.
  game.stage_map[3][29][33] = TILE_SHIFT_FLOOR_3;
  game.stage_map[3][35][49] = TILE_EMPTY;  // the parasol taken
  game.high_scores[0] = 700;
  TraceWriter trace;
  const std::string& line = trace.FormatFrame(7);
  // The comma closes the number, so a longer expansion such as -8.9000000000000004 would not
  // match.
  EXPECT_NE(line.find("\"player_vy\":-8.9,"), std::string::npos) << line;
  EXPECT_NE(line.find("\"objects\":[[272,224,3,1,2,0,0,-0.5]]"), std::string::npos) << line;
  EXPECT_NE(line.find("\"tiles\":[[29,33,10],[35,49,0]]"), std::string::npos) << line;
  EXPECT_NE(line.find("\"high_scores\":[700,0,0,0,0]"), std::string::npos) << line;
}

TEST(Trace, NoObjectsOrTilesAfterTheLastStage) {
  Harness harness;
  game.stage_index = 4;
  // A count of 3 shows that the lists are empty because index 4 is past the last stage, 3, and not
  // because nothing is counted.
  game.active_object_count = 3;
  TraceWriter trace;
  const std::string& line = trace.FormatFrame(0);
  EXPECT_NE(line.find("\"objects\":[],\"tiles\":[]"), std::string::npos) << line;
}

}  // namespace
