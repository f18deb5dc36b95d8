// The fairness of a run beyond its replay: digests, copy keys, drawn clocks
// and the pace its reports give.
#include "fair.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

Demo Parsed(const std::string& text) {
  Demo demo;
  std::string error;
  EXPECT_TRUE(ParseDemo(text, "demo", &demo, &error)) << error;
  return demo;
}

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 56 bytes: the length no longer fits in the first block.
  EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(DrawnClock, SpreadsOverTheWholeRange) {
  std::set<int64_t> seen;
  int64_t above_half = 0;
  for (int i = 0; i < 200; ++i) {
    const int64_t clock = DrawClock();
    ASSERT_GE(clock, 0);
    ASSERT_LE(clock, DRAWN_CLOCK_MAX);
    seen.insert(clock);
    above_half += clock > DRAWN_CLOCK_MAX / 2;
  }
  EXPECT_EQ(seen.size(), 200u);
  // Not the time of day: far beyond it, as often as below the middle.
  EXPECT_GT(above_half, 50);
  EXPECT_LT(above_half, 150);
}

constexpr const char* kGame =
    "rungs-demo 1\n"
    "0 -\n10 X\n11 -\n20 X\n20 clock 1000\n21 -\n100 RIGHT\n160 RIGHT\n200 -\n300 X\n301 -\n";

TEST(DemoDigest, AgreesWithEveryCutAndOnlyWithTheSameFrames) {
  const Demo whole = Parsed(kGame);
  // What a cut at 160 holds: its frames up to it, with a line repeating the
  // keys, comments and blank lines.
  const Demo cut = Parsed(
      "rungs-demo 1\n# a report\n0 -\n10 X\n11 -\n20 X\n20 clock 1000\n21 -\n\n100 RIGHT\n"
      "130 RIGHT\n160 RIGHT\n");
  EXPECT_EQ(DemoDigestUpTo(cut, 160), DemoDigestUpTo(whole, 160));
  const char* differing[] = {
      // keys changed a frame early, another key, another clock, another table
      "rungs-demo 1\n0 -\n10 X\n11 -\n20 X\n20 clock 1000\n21 -\n99 RIGHT\n160 RIGHT\n",
      "rungs-demo 1\n0 -\n10 X\n11 -\n20 X\n20 clock 1000\n21 -\n100 NUM6\n160 NUM6\n",
      "rungs-demo 1\n0 -\n10 X\n11 -\n20 X\n20 clock 1001\n21 -\n100 RIGHT\n160 RIGHT\n",
      "rungs-demo 1\nscores 100 0 0 0 0\n0 -\n10 X\n11 -\n20 X\n20 clock 1000\n21 -\n"
      "100 RIGHT\n160 RIGHT\n",
  };
  for (const char* text : differing) {
    EXPECT_NE(DemoDigestUpTo(Parsed(text), 160), DemoDigestUpTo(whole, 160)) << text;
  }
  EXPECT_NE(DemoDigestUpTo(whole, 159), DemoDigestUpTo(whole, 160));
  // A line of no keys at frame 0 is what no line is; the clock and keys of
  // one frame in either order are one frame.
  EXPECT_EQ(DemoDigestUpTo(Parsed("rungs-demo 1\n10 X\n11 -\n20 clock 1000\n20 X\n21 -\n"
                                  "100 RIGHT\n"),
                           100),
            DemoDigestUpTo(whole, 100));
  // The digests of many frames, in one pass, are each frame's.
  const std::vector<int64_t> frames = {0, 20, 160, 300, 400};
  std::vector<std::string> each;
  for (const int64_t frame : frames) each.push_back(DemoDigestUpTo(whole, frame));
  EXPECT_EQ(DemoDigests(whole, frames), each);
}

TEST(CopyKey, IsTheGameFromItsStartWhateverTheTitle) {
  const Demo run = Parsed(kGame);
  const std::string key = CopyKey(run, 20, 300, 1000);
  struct Case {
    const char* what;
    const char* text;
    int64_t start;
    int64_t clock;
    bool same;
  };
  const Case cases[] = {
      {"the clock of the same class", kGame, 20, 1000 + CLOCK_CLASS_SECONDS, true},
      {"a longer title, other keys on it",
       "rungs-demo 1\n0 LEFT\n50 -\n90 X\n91 -\n140 X\n140 clock 5\n141 -\n220 RIGHT\n320 -\n"
       "420 X\n421 -\n",
       140, 1000, true},
      {"another clock class", kGame, 20, 1001, false},
      {"a key changed in the game",
       "rungs-demo 1\n0 -\n10 X\n11 -\n20 X\n20 clock 1000\n21 -\n100 RIGHT\n201 -\n300 X\n"
       "301 -\n",
       20, 1000, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CopyKey(Parsed(c.text), c.start, c.start + 280, c.clock) == key, c.same) << c.what;
  }
  // Keys after the game was decided make no other game.
  const Demo longer = Parsed(std::string(kGame) + "400 LEFT\n500 -\n");
  EXPECT_EQ(CopyKey(longer, 20, 300, 1000), key);
}

// A game of `seconds` from frame 20, reported at its start and at its end
// after `wall` seconds, the run in at the same time.
struct Played {
  Demo demo;
  std::vector<ProgressReport> reports;
  int64_t arrived_ms;
};

Played Play(double seconds, double wall, int64_t start_delay_ms = 1000) {
  const int64_t last = 20 + static_cast<int64_t>(seconds * 60);
  Played played;
  played.demo = Parsed("rungs-demo 1\n0 -\n10 X\n11 -\n20 X\n20 clock 1000\n21 -\n" +
                       std::to_string(last) + " -\n");
  const int64_t first = start_delay_ms;
  played.reports = {
      {first, 20, false, DemoDigestUpTo(played.demo, 20)},
      {first + static_cast<int64_t>(wall * 1000), last, false, DemoDigestUpTo(played.demo, last)}};
  played.arrived_ms = played.reports.back().arrived_ms + 50;
  return played;
}

TEST(Pace, SlowedOnlyWhenFramesCameSlowerThanTheGame) {
  struct Case {
    const char* what;
    double game;
    double wall;
    bool slowed;
  };
  const Case cases[] = {
      {"at the game's pace", 60, 60.2, false},       {"a minute, a few frames lost", 60, 66, false},
      {"a minute at half speed", 60, 120, true},     {"five seconds at half speed", 5, 10, true},
      {"five seconds at full speed", 5, 5.3, false}, {"an hour at 80 %", 3600, 4500, true},
  };
  for (const Case& c : cases) {
    const Played played = Play(c.game, c.wall);
    const Pace pace = JudgePace(played.demo, 20, played.reports, 0, played.arrived_ms);
    EXPECT_EQ(pace.error, "") << c.what;
    EXPECT_EQ(pace.slowed, c.slowed)
        << c.what << ": " << pace.game_seconds << " s in " << pace.wall_seconds;
    EXPECT_NEAR(pace.wall_seconds, c.wall, 0.001) << c.what;
  }
}

TEST(Pace, PausesAreNotPlayTime) {
  Played played = Play(60, 180);
  // Paused from 10 s to 130 s: two minutes.
  played.reports.insert(played.reports.end() - 1,
                        {{11000, 620, true, DemoDigestUpTo(played.demo, 620)},
                         {131000, 620, false, DemoDigestUpTo(played.demo, 620)}});
  const Pace pace = JudgePace(played.demo, 20, played.reports, 0, played.arrived_ms);
  EXPECT_EQ(pace.error, "");
  EXPECT_NEAR(pace.paused_seconds, 120, 0.001);
  EXPECT_FALSE(pace.slowed);
}

TEST(Pace, RefusesWhatNoGamePlayedAtItsPaceSends) {
  struct Case {
    const char* what;
    void (*change)(Played*);
    int64_t issued_ms;
    const char* error;
  };
  const Case cases[] = {
      {"no report", [](Played* p) { p->reports.clear(); }, 0, "no report came at the frame"},
      {"the first report elsewhere", [](Played* p) { p->reports.front().frame = 21; }, 0,
       "first report is not at the frame its game starts (frame 20)"},
      {"the game started 301 s after its ticket", [](Played*) {}, -300001 + 1000,
       "did not start within 300 s"},
      {"a report of another game", [](Played* p) { p->reports.front().digest = "x"; }, 0,
       "not the game reported"},
      {"a report past the run's end", [](Played* p) { p->reports.back().frame += 60; }, 0,
       "not the game reported"},
      {"a minute's frames reported after 50 s",
       [](Played* p) { p->reports.back().arrived_ms = p->reports.front().arrived_ms + 50000; }, 0,
       "came sooner than its 3600 frames"},
      {"the run in 50 s after its start, with no report at its end",
       [](Played* p) {
         p->reports.pop_back();
         p->arrived_ms = p->reports.front().arrived_ms + 50000;
       },
       0, "came sooner than its 3600 frames"},
  };
  for (const Case& c : cases) {
    Played played = Play(60, 60);
    c.change(&played);
    const Pace pace = JudgePace(played.demo, 20, played.reports, c.issued_ms, played.arrived_ms);
    EXPECT_NE(pace.error.find(c.error), std::string::npos) << c.what << ": " << pace.error;
  }
  // A minute's frames in a minute, less a second of a clock read early.
  Played played = Play(60, 59.2);
  EXPECT_EQ(JudgePace(played.demo, 20, played.reports, 0, played.arrived_ms).error, "");
}

}  // namespace
