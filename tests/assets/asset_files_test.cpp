// Every picture and sound the game loads, read back from the build folder
// with the platform's own loaders: the sizes the game draws them at, an alpha
// channel, sounds that decode, fit their scenes, loop without a click and sit
// at an even loudness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/probe.h"

namespace {

const std::string kBuild = RUNGS_BUILD_DIR;

struct PictureCase {
  const char* name;
  int width, height;
};

// Tiles and hazards are 16 x 16, the figure 16 x 32, the goal 32 high.
constexpr PictureCase kPictures[] = {
    {"kabe1", 16, 16},        {"kabe2", 16, 16},        {"kabe3", 16, 16},
    {"kabe4", 16, 16},        {"hasigo", 16, 16},       {"teki", 16, 16},
    {"kawariasiba", 16, 16},  {"kawariasiba2", 16, 16}, {"kawariasiba3", 16, 16},
    {"kawariasiba4", 16, 16}, {"parasol", 16, 16},      {"drink", 16, 16},
    {"enemy", 16, 16},        {"enemy2", 16, 16},       {"enemy3", 16, 16},
    {"enemy4", 16, 16},       {"enemy5", 16, 16},       {"chara0", 16, 32},
    {"chara0-1", 16, 32},     {"chara1", 16, 32},       {"chara1-2", 16, 32},
    {"chara2", 16, 32},       {"chara2-2", 16, 32},     {"chara10", 16, 32},
    {"chara10-2", 16, 32},    {"chara3", 16, 32},       {"chara4", 16, 32},
    {"chara5", 16, 32},       {"chara6", 16, 32},       {"goal", 48, 32},
    {"goal2", 64, 32},        {"game", 832, 624},
};

ImageFileInfo Inspect(const std::string& path) {
  ImageFileInfo info{};
  EXPECT_EQ(InspectImageFile(path.c_str(), &info), 0) << path << " does not decode";
  return info;
}

TEST(AssetPictures, EachHasItsSizeAndAnAlphaChannel) {
  for (const PictureCase& c : kPictures) {
    std::string path = kBuild + "/picture/" + c.name + ".png";
    ImageFileInfo info = Inspect(path);
    EXPECT_EQ(info.width, c.width) << path;
    EXPECT_EQ(info.height, c.height) << path;
    EXPECT_TRUE(info.has_alpha) << path;
  }
}

TEST(AssetPictures, GoalDuringTheClearIsSixteenWiderAndAsHigh) {
  ImageFileInfo goal = Inspect(kBuild + "/picture/goal.png");
  ImageFileInfo open = Inspect(kBuild + "/picture/goal2.png");
  EXPECT_EQ(open.width, goal.width + 16);
  EXPECT_EQ(open.height, goal.height);
}

TEST(AssetPictures, TitleLeavesRoomForItsPrompt) {
  // Drawn at (96, 72); "PLESS 3 BUTTON" stands at y 410.
  ImageFileInfo title = Inspect(kBuild + "/picture/title.png");
  EXPECT_TRUE(title.has_alpha);
  EXPECT_LE(title.width, 640);
  EXPECT_LE(title.height, 320);
  EXPECT_LE(72 + title.height, 410);
}

TEST(AssetPictures, GameOverPanelCarriesEveryText) {
  // Drawn at (230, 250); its texts run from "GAME OVER" at (320, 270) to the
  // fifth table row at (330, 520), 14 pixels high, the widest about 170 wide.
  ImageFileInfo panel = Inspect(kBuild + "/picture/scoreaa.png");
  EXPECT_TRUE(panel.has_alpha);
  EXPECT_GE(230 + panel.width, 310 + 170);
  EXPECT_GE(250 + panel.height, 520 + 14 + 8);
  EXPECT_LE(230 + panel.width, SCREEN_WIDTH);
  EXPECT_LE(250 + panel.height, SCREEN_HEIGHT);
}

TEST(AssetPictures, IconsAtEveryDesktopSize) {
  for (int size : {16, 32, 48, 64, 128, 256}) {
    std::string path = kBuild + "/icons/hicolor/" + std::to_string(size) + "x" +
                       std::to_string(size) + "/apps/rungs.png";
    ImageFileInfo info = Inspect(path);
    EXPECT_EQ(info.width, size) << path;
    EXPECT_EQ(info.height, size) << path;
    EXPECT_TRUE(info.has_alpha) << path;
  }
  ImageFileInfo window = Inspect(kBuild + "/icon.png");
  EXPECT_EQ(window.width, 64);
  EXPECT_EQ(window.height, 64);
}

struct SoundCase {
  const char* file;
  double shortest, longest;  // seconds
  bool loops;
};

constexpr SoundCase kSounds[] = {
    {"start.ogg", 0.5, 3.3, false},  // within the 200-frame intro
    {"clear.ogg", 0.5, 4.0, false},  // within the 250-frame clear
    {"death.ogg", 0.5, 4.6, false},  // from frame 20 of the 301-frame death
    {"jump.mp3", 0.02, 0.3, false},  // short effects
    {"bomb.mp3", 0.05, 0.6, false},   {"coin.mp3", 0.05, 0.6, false},
    {"ED.ogg", 10.0, 120.0, false},    // the ending, played once
    {"stage1.ogg", 20.0, 60.0, true},  // music that loops
    {"stage2.ogg", 20.0, 60.0, true}, {"stage3.ogg", 20.0, 60.0, true},
    {"stage4.ogg", 20.0, 60.0, true}, {"title2.ogg", 20.0, 60.0, true},
};

constexpr double kPeakLimit = 0.891;  // -1 dBFS
// The loop's last sample must run on into its first like any two neighbours
// in the music do; a seam would jump by a large part of full scale.
constexpr double kLoopSeamLimit = 0.05;
constexpr double kLoudnessSpreadDb = 3.0;

TEST(AssetSounds, EachDecodesFitsItsSceneAndStaysBelowTheCeiling) {
  std::vector<double> loudness_db;
  for (const SoundCase& c : kSounds) {
    std::string path = kBuild + "/sound/" + c.file;
    SoundFileInfo info{};
    ASSERT_EQ(InspectSoundFile(path.c_str(), &info), 0) << path << " does not decode";
    EXPECT_GE(info.seconds, c.shortest) << path;
    EXPECT_LE(info.seconds, c.longest) << path;
    EXPECT_LE(info.peak, kPeakLimit) << path;
    EXPECT_GT(info.peak, 0.1) << path << " is nearly silent";
    if (c.loops) {
      EXPECT_LE(info.edge_jump, kLoopSeamLimit) << path << " clicks at its loop";
    }
    loudness_db.push_back(20.0 * std::log10(std::max(info.rms, 1e-9)));
  }
  std::vector<double> sorted = loudness_db;
  std::sort(sorted.begin(), sorted.end());
  double median = sorted[sorted.size() / 2];
  for (size_t i = 0; i < loudness_db.size(); ++i) {
    EXPECT_NEAR(loudness_db[i], median, kLoudnessSpreadDb) << kSounds[i].file;
  }
}

}  // namespace
