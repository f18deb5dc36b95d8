// Hold counters: the keyboard and pad 1 folded into five key counts.
#include "core/input.h"

#include <gtest/gtest.h>

#include "core/game_state.h"
#include "harness.h"

namespace {

// The expected count is the gain per frame times three. Sources that feed the same game key add
// up, so one source gives 3 and two give 6.
struct CountCase {
  const char* what;
  Held held;
  GameKey key;
  int count_after_3_frames;
};

TEST(HoldCounters, CountEachWayOfGivingAnInput) {
  const CountCase cases[] = {
      {"right arrow counts twice (key and pad bit)", {{SCAN_RIGHT}}, KEY_RIGHT, 6},
      {"left arrow", {{SCAN_LEFT}}, KEY_LEFT, 6},
      {"up arrow", {{SCAN_UP}}, KEY_UP, 6},
      {"down arrow", {{SCAN_DOWN}}, KEY_DOWN, 6},
      {"numeric-pad 6", {{SCAN_NUMPAD6}}, KEY_RIGHT, 3},
      {"numeric-pad 4", {{SCAN_NUMPAD4}}, KEY_LEFT, 3},
      {"numeric-pad 8", {{SCAN_NUMPAD8}}, KEY_UP, 3},
      {"numeric-pad 2", {{SCAN_NUMPAD2}}, KEY_DOWN, 3},
      {"pad right", {{}, PAD_RIGHT}, KEY_RIGHT, 3},
      {"pad up", {{}, PAD_UP}, KEY_UP, 3},
      {"X", {{SCAN_X}}, KEY_X, 3},
      {"C", {{SCAN_C}}, KEY_X, 3},
      {"pad button 3", {{}, PAD_BUTTON_3}, KEY_X, 3},
      {"X with C", {{SCAN_X, SCAN_C}}, KEY_X, 6},
      {"X with pad button 3", {{SCAN_X}, PAD_BUTTON_3}, KEY_X, 6},
      {"pad button 2 alone is not X", {{}, 0x20}, KEY_X, 0},
      {"Z is no game key", {{44}}, KEY_X, 0},
  };
  for (const CountCase& c : cases) {
    // Each row needs a game reset to program start: the X row leaves KEY_X at 3, and the C row
    // after it would otherwise count on to 6.
    Harness harness;
    harness.Frames(3, c.held);
    EXPECT_EQ(GetKeyCount(c.key), c.count_after_3_frames) << c.what;
  }
}

// The player's own keys (Esc, Q, P, M, Pause) count for no game key.
TEST(HoldCounters, ThePlayersOwnKeysAreNoGameKeys) {
  for (const int key : {1, 16, 25, 50, 197}) {
    Harness harness;
    harness.Frames(3, {{key}});
    // Goes through the whole rule table, so a scan code counted under any game key would show.
    for (const GameKeyRule& rule : GAME_KEYS) EXPECT_EQ(GetKeyCount(rule.key), 0) << key;
  }
}

// The count is 1 in the frame of the press and 0 in the first frame without the key.
TEST(HoldCounters, ReleaseResetsAndOneFramePressCountsOne) {
  Harness harness;
  harness.Frame({{SCAN_X}});
  EXPECT_EQ(GetKeyCount(KEY_X), 1);
  harness.Frame();
  EXPECT_EQ(GetKeyCount(KEY_X), 0);
}

// Two frames of X alone leave the count at 2. From there X and C add one each per frame, giving 4,
// 6 and 8, so C joining a held X never looks like a fresh press, which reads 1.
TEST(HoldCounters, CPressedWhileXHeldNeverGivesOne) {
  Harness harness;
  harness.Frames(2, {{SCAN_X}});
  std::vector<int> counts;
  for (int i = 0; i < 3; ++i) {
    harness.Frame({{SCAN_X, SCAN_C}});
    counts.push_back(GetKeyCount(KEY_X));
  }
  EXPECT_EQ(counts, (std::vector<int>{4, 6, 8}));
}

}  // namespace
