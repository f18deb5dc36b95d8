// A ghost's figure on each frame of each stage is the figure its demo's own
// trace draws, counted from the start of that stage, and the frames it took
// to each hut are the trace's; a ghost that cannot race is told in one line;
// the stage times and the kept bests read and write as the lines show them.
#include "shell/ghost.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/assets.h"
#include "core/game_state.h"
#include "shell/replay.h"
#include "shell/trace.h"

namespace {

const std::filesystem::path kDemos = RUNGS_TEST_DEMOS;

struct Lines {
  TraceWriter trace;
  std::vector<std::string> lines;
};

void KeepLine(int64_t frame, void* context) {
  Lines& kept = *static_cast<Lines*>(context);
  kept.lines.push_back(kept.trace.FormatFrame(frame));
}

// The demo's own trace, played headless as rungs-verify plays it.
std::vector<std::string> TraceOf(const std::filesystem::path& demo) {
  Options options;
  options.headless = true;
  options.playdemo_path = demo.string();
  Lines kept;
  RunWatch watch;
  watch.frame_done = KeepLine;
  watch.context = &kept;
  RunWithOptions(options, &watch);
  return kept.lines;
}

long long Field(const std::string& line, const std::string& name) {
  const size_t at = line.find("\"" + name + "\":");
  EXPECT_NE(at, std::string::npos) << name;
  return std::stoll(line.substr(at + name.size() + 3));
}

// The figure's pictures among a trace line's draws (chara*.png), as the
// ghost keeps them.
std::vector<FigureDraw> FigureDraws(const std::string& line) {
  std::vector<FigureDraw> draws;
  const size_t from = line.find("\"draws\":");
  for (size_t at = line.find("\"picture/chara", from); at != std::string::npos;
       at = line.find("\"picture/chara", at + 1)) {
    const size_t kind = line.rfind("[\"", at);
    const size_t values = line.find("\",", at + 1) + 2;
    FigureDraw draw{};
    draw.turned = line.compare(kind, 10, "[\"rotated\"") == 0;
    double scale = 0;
    if (draw.turned) {
      EXPECT_EQ(std::sscanf(line.c_str() + values, "%d,%d,%lf,%lf", &draw.x, &draw.y, &scale,
                            &draw.angle),
                4);
    } else {
      EXPECT_EQ(std::sscanf(line.c_str() + values, "%d,%d", &draw.x, &draw.y), 2);
    }
    draws.push_back(draw);
  }
  return draws;
}

bool IsFigurePicture(int handle) {
  for (const int image : assets.player_images) {
    if (image == handle) return true;
  }
  return false;
}

// The ghost of each demo against its trace, stage by stage: the stage
// starts on the game's first frame or where the stage index moves on, and
// its hut where the scene reaches the clear.
TEST(Ghost, FigureOfEachStageFrameIsTheTraces) {
  for (const char* name : {"stage1_clear.demo", "game_over.demo", "title_to_stage1.demo"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> trace = TraceOf(kDemos / name);
    ASSERT_FALSE(trace.empty());
    Demo demo;
    std::string error;
    ASSERT_TRUE(ReadGhost((kDemos / name).string(), "", &demo, &error)) << error;
    GhostRun run;
    ReplayGhost(demo, &run);

    int stage = -1;
    int64_t start = 0, checked = 0;
    int64_t clear[STAGE_COUNT] = {NO_STAGE_TIME, NO_STAGE_TIME, NO_STAGE_TIME, NO_STAGE_TIME};
    for (int64_t frame = 0; frame < static_cast<int64_t>(trace.size()); ++frame) {
      const std::string& line = trace[frame];
      if (Field(line, "in_game") == 0) {
        stage = -1;
        continue;
      }
      const int index = static_cast<int>(Field(line, "stage_index"));
      if (stage != index) {
        stage = index;
        start = frame;
      }
      if (stage >= STAGE_COUNT) continue;
      if (clear[stage] == NO_STAGE_TIME && Field(line, "scene_counter") >= SCENE_CLEAR) {
        clear[stage] = frame - start;
      }
      const std::vector<GhostFigure>& frames = run[stage].frames;
      ASSERT_LT(frame - start, static_cast<int64_t>(frames.size())) << "frame " << frame;
      const GhostFigure& figure = frames[frame - start];
      const std::vector<FigureDraw> drawn = FigureDraws(line);
      ASSERT_EQ(figure.count, static_cast<int>(drawn.size())) << "frame " << frame;
      for (int i = 0; i < figure.count; ++i) {
        const FigureDraw& kept = figure.draws[i];
        EXPECT_TRUE(IsFigurePicture(kept.image));
        EXPECT_EQ(kept.x, drawn[i].x) << "frame " << frame;
        EXPECT_EQ(kept.y, drawn[i].y) << "frame " << frame;
        EXPECT_EQ(kept.turned, drawn[i].turned) << "frame " << frame;
        EXPECT_DOUBLE_EQ(kept.angle, drawn[i].angle) << "frame " << frame;
      }
      // In play the figure stands where the state puts the player.
      if (Field(line, "scene_counter") == SCENE_PLAYING && figure.count > 0) {
        EXPECT_EQ(figure.draws[0].x, Field(line, "player_x")) << "frame " << frame;
        EXPECT_EQ(figure.draws[0].y, Field(line, "player_y")) << "frame " << frame;
      }
      ++checked;
    }
    EXPECT_GT(checked, 0);
    for (int s = 0; s < STAGE_COUNT; ++s) EXPECT_EQ(run[s].clear_frames, clear[s]) << s;
  }
}

// Of a demo of several games the last is the ghost: game_over.demo's game,
// then a second one from the title, started at frame 4520 (its X on the
// instructions) and played to frame 4999.
TEST(Ghost, LastGameOfTheDemoRaces) {
  std::string text;
  {
    std::FILE* file = std::fopen((kDemos / "game_over.demo").string().c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char piece[4096];
    for (size_t n; (n = std::fread(piece, 1, sizeof piece, file)) > 0;) text.append(piece, n);
    std::fclose(file);
  }
  text = text.substr(0, text.find("4557 quit")) + "4510 X\n4511 -\n4520 X\n4521 -\n5000 quit\n";
  Demo demo;
  std::string error;
  ASSERT_TRUE(ReadGhost("two.demo", text, &demo, &error)) << error;
  GhostRun run;
  ReplayGhost(demo, &run);
  EXPECT_EQ(run[0].frames.size(), 4999u - 4520u + 1u);
  EXPECT_EQ(run[0].clear_frames, NO_STAGE_TIME);
  EXPECT_TRUE(run[1].frames.empty());
}

TEST(Ghost, TurnedAwayInOneLine) {
  const std::string too_long =
      "rungs-demo 1\n0 -\n" + std::to_string(GHOST_MAX_FRAMES + 2) + " quit\n";
  const std::string longest =
      "rungs-demo 1\n0 -\n" + std::to_string(GHOST_MAX_FRAMES + 1) + " quit\n";
  const struct {
    std::string path, text;
    bool races;
    std::string told;  // the start of the line, or a part of it
  } cases[] = {
      {(kDemos / "bad_key.demo").string(), "", false, "bad_key.demo:3: unknown key"},
      {(kDemos / "other_version.demo").string(), "", false, "recorded by rungs 0.0.1 (this is "},
      {(kDemos / "nothing.demo").string(), "", false, "nothing.demo: no such file"},
      {"long.demo", too_long, false, "long.demo runs 216002 frames: a ghost runs an hour"},
      {"hour.demo", longest, true, ""},
      {"this.demo", "rungs-demo 1\nversion " RUNGS_VERSION "\n0 -\n", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Demo demo;
    std::string error;
    EXPECT_EQ(ReadGhost(c.path, c.text, &demo, &error), c.races);
    EXPECT_EQ(error.find('\n'), std::string::npos);
    if (!c.races) {
      EXPECT_NE(error.find(c.told), std::string::npos) << error;
    }
  }
}

// The player's race: the time of the stage cleared is the trace's frames
// from the stage's start to its clear, against the ghost's and the best
// kept; a better time played by a person is kept, written whole.
struct Raced {
  GhostRace* race;
  bool by_person;
};

void FollowRace(int64_t frame, void* context) {
  Raced& raced = *static_cast<Raced*>(context);
  raced.race->FrameDone(frame, raced.by_person);
}

TEST(StageTimes, OfTheRaceAgainstTheGhostAndTheBest) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("rungs-stage-times-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "stage-times.txt").string();
  // The ghost: the same run, made half a second slower to its hut.
  Demo ghost_demo;
  std::string error;
  ASSERT_TRUE(ReadGhost((kDemos / "stage1_clear.demo").string(), "", &ghost_demo, &error));
  GhostRun ghost;
  ReplayGhost(ghost_demo, &ghost);
  ghost[0].clear_frames += 30;
  const int64_t cleared = 4164 - 20;  // the trace's clear, from the game's start at frame 20
  const struct {
    const char* kept;  // stage-times.txt before ("" for none)
    bool by_person;
    const char* time;
    const char* ghost;
    const char* best;
    const char* kept_after;
  } cases[] = {
      {"", true, "1:09.06", "-0:00.50", "", "rungs-stage-times 1\n1 4144\n"},
      {"rungs-stage-times 1\n1 4200\n", true, "1:09.06", "-0:00.50", "-0:00.93",
       "rungs-stage-times 1\n1 4144\n"},
      {"rungs-stage-times 1\n1 4000\n2 9000\n", true, "1:09.06", "-0:00.50", "+0:02.40",
       "rungs-stage-times 1\n1 4000\n2 9000\n"},
      {"rungs-stage-times 1\n1 4200\n", false, "1:09.06", "-0:00.50", "-0:00.93",
       "rungs-stage-times 1\n1 4200\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept);
    std::filesystem::remove(path);
    if (c.kept[0] != '\0') {
      std::FILE* file = std::fopen(path.c_str(), "wb");
      std::fputs(c.kept, file);
      std::fclose(file);
    }
    GhostRace race;
    race.Start(&ghost, folder.string());
    Raced raced{&race, c.by_person};
    Options options;
    options.headless = true;
    options.playdemo_path = (kDemos / "stage1_clear.demo").string();
    RunWatch watch;
    watch.frame_done = FollowRace;
    watch.context = &raced;
    RunWithOptions(options, &watch);
    race.Wait();
    ASSERT_EQ(race.row_count(), 1);
    EXPECT_EQ(race.row(0).stage, 1);
    char expected[16];
    StageTimeText(cleared, expected);
    EXPECT_STREQ(race.row(0).time, expected);
    EXPECT_STREQ(race.row(0).time, c.time);
    EXPECT_STREQ(race.row(0).ghost, c.ghost);
    EXPECT_STREQ(race.row(0).best, c.best);
    std::string after;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
      char piece[256];
      for (size_t n; (n = std::fread(piece, 1, sizeof piece, file)) > 0;) after.append(piece, n);
      std::fclose(file);
    }
    EXPECT_EQ(after, c.kept_after);
  }
  std::filesystem::remove_all(folder);
}

TEST(StageTimes, Shown) {
  const struct {
    int64_t frames, other;
    const char *time, *difference;
  } cases[] = {
      {0, NO_STAGE_TIME, "0:00.00", ""}, {59, 59, "0:00.98", "0:00.00"},
      {60, 30, "0:01.00", "+0:00.50"},   {2490, 2520, "0:41.50", "-0:00.50"},
      {3600, 0, "1:00.00", "+1:00.00"},  {GHOST_MAX_FRAMES * 10, 0, "99:59.98", "+99:59.98"},
  };
  for (const auto& c : cases) {
    char time[16], difference[16];
    StageTimeText(c.frames, time);
    StageTimeDifference(c.frames, c.other, difference);
    EXPECT_STREQ(time, c.time) << c.frames;
    EXPECT_STREQ(difference, c.difference) << c.frames << " against " << c.other;
  }
}

TEST(StageTimes, KeptBests) {
  StageBests bests{};
  bests.fill(NO_STAGE_TIME);
  bests[0] = 2490;
  bests[2] = 7000;
  const std::string text = StageBestsText(bests);
  EXPECT_EQ(text, "rungs-stage-times 1\n1 2490\n3 7000\n");
  StageBests read{};
  ASSERT_TRUE(ReadStageBests(text, &read));
  EXPECT_EQ(read, bests);
  for (const char* faulty :
       {"", "rungs-stage-times 2\n", "rungs-stage-times 1\n5 100\n", "rungs-stage-times 1\n1 -4\n",
        "rungs-stage-times 1\n1 100x\n", "rungs-stage-times 1\n1\n"}) {
    EXPECT_FALSE(ReadStageBests(faulty, &read)) << faulty;
    EXPECT_EQ(read[0], NO_STAGE_TIME) << faulty;
  }
}

}  // namespace
