// The player's settings: settings.ini written and read back, damaged files
// refused (and set aside at start), keys and buttons swapped and never lost,
// what the game then sees of the keys and the pad, the volumes the mixer
// plays at while the sound calls stay as they were, and the pause box's
// line naming the player's pause key.

#include "platform/sdl/settings.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/probe.h"
#include "platform/sdl/audio_probe.h"
#include "platform/sdl/key_table.h"
#include "platform/sdl/platform_state.h"
#include "platform/shell.h"
#include "test_files.h"

namespace {

Settings ChangedSettings() {
  Settings settings = DefaultSettings();
  settings.music_volume = 3;
  settings.effects_volume = 0;
  GiveKey(&settings, ACTION_RIGHT, SDL_SCANCODE_D);
  GiveKey(&settings, ACTION_JUMP, SDL_SCANCODE_KP_0);  // saved as "Keypad 0"
  GiveButton(&settings, ACTION_JUMP, SDL_CONTROLLER_BUTTON_B);
  settings.whole_scale = true;
  settings.ghost_shown = false;
  std::snprintf(settings.board_name, sizeof settings.board_name, "%s", "Ada von-L_1");
  return settings;
}

TEST(SettingsFileTest, GivesBackWhatWasSavedAndTheDefaultsForWhatItLeavesOut) {
  const Settings saved = ChangedSettings();
  Settings read;
  std::string reason;
  ASSERT_TRUE(ReadSettings(SettingsText(saved), &read, &reason)) << reason;
  EXPECT_TRUE(read == saved) << SettingsText(read);

  ASSERT_TRUE(ReadSettings("version = 1\n\n[sound]\n  music=4  \n; a remark\n", &read, &reason))
      << reason;
  Settings expected = DefaultSettings();
  expected.music_volume = 4;
  EXPECT_TRUE(read == expected) << SettingsText(read);
}

TEST(SettingsFileTest, RefusesADamagedTextAndSaysWhere) {
  struct Case {
    const char* text;
    const char* reason;  // a part of it
  };
  const Case cases[] = {
      {"", "line 1: no version line"},
      {"\x7f\x45\x4c\x46\x02\x01", "line 1: not \"name = value\""},
      {"[sound]\nmusic = 3\n", "line 2: the version line comes first"},
      {"version = 2\n", "line 1: version 2 is not known"},
      {"version = 1\n[sound]\nmusic = 11\n", "line 3: a volume is 0 to 10"},
      {"version = 1\n[sound]\neffects = -1\n", "line 3: a volume is 0 to 10"},
      {"version = 1\n[sound\n", "line 2: a section's name ends with ]"},
      {"version = 1\n[sound]\nloudness = 3\n", "line 3: there is no setting \"loudness\""},
      {"version = 1\n[keys]\nleft = Nokey\n", "line 3: no key is named \"Nokey\""},
      {"version = 1\n[keys]\njump = Escape\n", "line 3: Escape cannot be the jump key"},
      {"version = 1\n[keys]\npause = Q\n", "line 3: Q cannot be the pause key"},
      {"version = 1\n[keys]\nleft = X\n", "the jump and left keys are the same"},
      {"version = 1\n[pad]\njump = start\n", "the pause and jump buttons are the same"},
      {"version = 1\n[pad]\npause = back\n", "line 3: back cannot be the pause button"},
      {"version = 1\n[pad]\nup = trigger\n", "line 3: no pad button is named \"trigger\""},
      {"version = 1\n[window]\nwhole_scale = yes\n", "line 3: a switch is on or off"},
      {"version = 1\n[ghost]\nshown = 1\n", "line 3: a switch is on or off"},
      {"version = 1\n[board]\nname = Ada.L\n", "line 3: a board's name is at most 16"},
      {"version = 1\n[board]\nname = Adalbertina Kunze\n", "line 3: a board's name"},
      {"version = 1\n[board]\nname = Ada\xc3\xa9\n", "line 3: a board's name"},
  };
  for (const Case& c : cases) {
    Settings read = ChangedSettings();
    std::string reason;
    EXPECT_FALSE(ReadSettings(c.text, &read, &reason)) << c.text;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.text << " -> " << reason;
    EXPECT_TRUE(read == ChangedSettings()) << c.text;  // left as it was
  }
}

// Every key the settings box lets an action have is written so that it reads
// back as that key: SDL has no name for some (the ISO key beside the left
// Shift, the Japanese and Korean keys) and one name for two (Return and
// Return2).
TEST(SettingsFileTest, EveryKeyAnActionMayHaveReadsBack) {
  int keys = 0, own_names = 0;
  for (int a = 0; a < kActionCount; ++a) {
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
      const SDL_Scancode key = static_cast<SDL_Scancode>(code);
      if (!KeyAllowed(a, key)) continue;
      Settings saved = DefaultSettings();
      GiveKey(&saved, a, key);
      Settings read;
      std::string reason;
      ASSERT_TRUE(ReadSettings(SettingsText(saved), &read, &reason))
          << code << ": " << reason << "\n"
          << SettingsText(saved);
      ASSERT_EQ(read.keys[a], key) << code << " written as \"" << KeyName(key) << "\"";
      EXPECT_TRUE(read == saved) << code;
      char label[16];
      KeyLabel(key, label, sizeof label);
      EXPECT_NE(label[0], '\0') << code;
      keys += a == ACTION_JUMP;
      own_names += a == ACTION_JUMP && KeyName(key).starts_with("scancode ");
    }
  }
  EXPECT_EQ(keys, 507);
  EXPECT_GT(own_names, 250);
  EXPECT_EQ(KeyName(SDL_SCANCODE_RETURN2), "scancode 158");
  EXPECT_EQ(KeyName(SDL_SCANCODE_RETURN), "Return");
  EXPECT_EQ(KeyName(SDL_SCANCODE_NONUSBACKSLASH), "scancode 100");
  for (const char* name :
       {"scancode 0", "scancode 512", "scancode -1", "scancode 1x", "scancode "}) {
    EXPECT_EQ(KeyFromName(name), SDL_SCANCODE_UNKNOWN) << name;
  }
  EXPECT_EQ(KeyFromName("Scancode 100"), SDL_SCANCODE_NONUSBACKSLASH);
}

// A byte order mark, as an editor may save the file, is no damage.
TEST(SettingsFileTest, AByteOrderMarkIsSkipped) {
  Settings read;
  std::string reason;
  ASSERT_TRUE(ReadSettings("\xEF\xBB\xBFversion = 1\n[sound]\nmusic = 4\n", &read, &reason))
      << reason;
  EXPECT_EQ(read.music_volume, 4);
}

TEST(SettingsKeysTest, AKeyOrButtonInUseIsSwappedNeverLost) {
  Settings settings = DefaultSettings();
  GiveKey(&settings, ACTION_JUMP, SDL_SCANCODE_LEFT);
  EXPECT_EQ(settings.keys[ACTION_JUMP], SDL_SCANCODE_LEFT);
  EXPECT_EQ(settings.keys[ACTION_LEFT], SDL_SCANCODE_X);
  GiveKey(&settings, ACTION_UP, SDL_SCANCODE_W);     // a free key: the others stay
  GiveKey(&settings, ACTION_PAUSE, SDL_SCANCODE_P);  // its own: nothing changes
  const SDL_Scancode keys[] = {SDL_SCANCODE_X,    SDL_SCANCODE_RIGHT, SDL_SCANCODE_W,
                               SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT,  SDL_SCANCODE_P};
  for (int a = 0; a < kActionCount; ++a) EXPECT_EQ(settings.keys[a], keys[a]) << a;

  GiveButton(&settings, ACTION_PAUSE, SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(settings.buttons[ACTION_PAUSE], SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(settings.buttons[ACTION_JUMP], SDL_CONTROLLER_BUTTON_START);

  DefaultKeys(&settings);
  EXPECT_TRUE(settings == DefaultSettings());
}

// A key or button is not given where the action that has it could not take
// the old one in exchange: the settings would not read back.
TEST(SettingsKeysTest, NoExchangeGivesAnActionWhatItMayNotHave) {
  Settings settings = DefaultSettings();
  GiveKey(&settings, ACTION_JUMP, SDL_SCANCODE_Q);
  EXPECT_FALSE(CanGiveKey(settings, ACTION_JUMP, SDL_SCANCODE_P));  // the pause would take Q
  EXPECT_FALSE(CanGiveKey(settings, ACTION_PAUSE, SDL_SCANCODE_Q));
  EXPECT_TRUE(CanGiveKey(settings, ACTION_JUMP, SDL_SCANCODE_LEFT));
  GiveKey(&settings, ACTION_PAUSE, SDL_SCANCODE_PAUSE);
  EXPECT_FALSE(CanGiveKey(settings, ACTION_PAUSE, SDL_SCANCODE_Q));  // jump would take Pause
  EXPECT_TRUE(CanGiveKey(settings, ACTION_PAUSE, SDL_SCANCODE_P));
  GiveButton(&settings, ACTION_DOWN, SDL_CONTROLLER_BUTTON_BACK);
  EXPECT_FALSE(CanGiveButton(settings, ACTION_DOWN, SDL_CONTROLLER_BUTTON_START));
  EXPECT_FALSE(CanGiveButton(settings, ACTION_PAUSE, SDL_CONTROLLER_BUTTON_BACK));
  EXPECT_TRUE(CanGiveButton(settings, ACTION_DOWN, SDL_CONTROLLER_BUTTON_A));
  Settings read;
  std::string reason;
  EXPECT_TRUE(ReadSettings(SettingsText(settings), &read, &reason)) << reason;
}

TEST(SettingsKeysTest, TheGameSeesItsOwnKeysWhateverThePlayerPresses) {
  // With the defaults the game sees what the standard keys give (P, the
  // pause, is the platform's alone).
  uint8_t key_map[SDL_NUM_SCANCODES];
  KeyMapOf(DefaultSettings(), key_map);
  for (int key = 0; key < SDL_NUM_SCANCODES; ++key) {
    const int standard = key == SDL_SCANCODE_P ? 0 : StandardGameKey(SDL_Scancode(key));
    EXPECT_EQ(key_map[key], standard) << SDL_GetScancodeName(SDL_Scancode(key));
  }

  Settings settings = DefaultSettings();
  GiveKey(&settings, ACTION_RIGHT, SDL_SCANCODE_D);
  GiveKey(&settings, ACTION_JUMP, SDL_SCANCODE_LEFT);  // left takes X
  KeyMapOf(settings, key_map);
  struct Case {
    SDL_Scancode pressed;
    int seen;  // the game's scan code, 0 for none
  };
  const Case cases[] = {
      {SDL_SCANCODE_D, SCAN_RIGHT}, {SDL_SCANCODE_RIGHT, 0},  // given away
      {SDL_SCANCODE_LEFT, SCAN_X},  {SDL_SCANCODE_X, SCAN_LEFT},       {SDL_SCANCODE_SPACE, SCAN_X},
      {SDL_SCANCODE_Z, SCAN_X},     {SDL_SCANCODE_KP_6, SCAN_NUMPAD6}, {SDL_SCANCODE_C, SCAN_C},
      {SDL_SCANCODE_P, 0},
  };
  for (const Case& c : cases) {
    uint8_t sdl_state[SDL_NUM_SCANCODES] = {};
    sdl_state[c.pressed] = 1;
    uint8_t keys[256];
    GameKeysFromSdl(sdl_state, SDL_NUM_SCANCODES, key_map, keys);
    int held = 0;
    for (const uint8_t key : keys) held += key;
    EXPECT_EQ(held, c.seen ? 1 : 0) << SDL_GetScancodeName(c.pressed);
    if (c.seen) {
      EXPECT_EQ(keys[c.seen], 1) << SDL_GetScancodeName(c.pressed);
    }
  }

  int bits[SDL_CONTROLLER_BUTTON_MAX];
  ButtonBitsOf(DefaultSettings(), bits);
  EXPECT_EQ(bits[SDL_CONTROLLER_BUTTON_DPAD_LEFT], PAD_LEFT);
  EXPECT_EQ(bits[SDL_CONTROLLER_BUTTON_A], PAD_BUTTON_3);
  EXPECT_EQ(bits[SDL_CONTROLLER_BUTTON_X], PAD_BUTTON_3);
  EXPECT_EQ(bits[SDL_CONTROLLER_BUTTON_START], 0);  // the pause
  EXPECT_EQ(bits[SDL_CONTROLLER_BUTTON_B], 0);
  GiveButton(&settings, ACTION_JUMP, SDL_CONTROLLER_BUTTON_B);
  GiveButton(&settings, ACTION_LEFT, SDL_CONTROLLER_BUTTON_X);
  ButtonBitsOf(settings, bits);
  EXPECT_EQ(bits[SDL_CONTROLLER_BUTTON_B], PAD_BUTTON_3);
  EXPECT_EQ(bits[SDL_CONTROLLER_BUTTON_A], 0);
  EXPECT_EQ(bits[SDL_CONTROLLER_BUTTON_X], PAD_LEFT);
  EXPECT_EQ(bits[SDL_CONTROLLER_BUTTON_DPAD_LEFT], 0);
}

// The title and the pause box name each action's key and button as the
// settings give them: a key given away is named nowhere.
TEST(SettingsKeysTest, TheKeysLineNamesWhatEachActionHasNow) {
  Settings settings = DefaultSettings();
  char line[128];
  ActionsLine(settings, false, line, sizeof line);
  EXPECT_STREQ(line, "KEYS  WALK: LEFT/RIGHT  CLIMB: UP/DOWN  JUMP: X  PAUSE: P");
  ActionsLine(settings, true, line, sizeof line);
  EXPECT_STREQ(line, "PAD  WALK: D-LEFT/D-RIGHT  CLIMB: D-UP/D-DOWN  JUMP: A  PAUSE: START");
  GiveKey(&settings, ACTION_JUMP, SDL_SCANCODE_J);
  GiveKey(&settings, ACTION_LEFT, SDL_SCANCODE_RIGHT);  // swapped with the right's
  GiveButton(&settings, ACTION_JUMP, SDL_CONTROLLER_BUTTON_B);
  ActionsLine(settings, false, line, sizeof line);
  EXPECT_STREQ(line, "KEYS  WALK: RIGHT/LEFT  CLIMB: UP/DOWN  JUMP: J  PAUSE: P");
  ActionsLine(settings, true, line, sizeof line);
  EXPECT_STREQ(line, "PAD  WALK: D-LEFT/D-RIGHT  CLIMB: D-UP/D-DOWN  JUMP: B  PAUSE: START");
}

// A window on SDL's dummy drivers, with its settings in a folder of the
// test's own.
class SettingsWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteSineWav(data_.path() / "sound/tune.wav", 2.0, 0.5);
    WriteSineWav(data_.path() / "sound/effect.wav", 0.5, 0.5);
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
  }
  void TearDown() override {
    PlatformEnd();
    unsetenv("XDG_CONFIG_HOME");
  }
  std::filesystem::path File() const { return config_.path() / "rungs/settings.ini"; }

  TempFolder data_;
  InFolder in_data_{data_.path()};
  TempFolder config_;
};

std::vector<std::string> SoundCalls() {
  std::vector<std::string> calls;
  for (int i = 0; i < GetCallCount(); ++i) {
    const CallRecord& call = GetCall(i);
    calls.push_back(std::to_string(static_cast<int>(call.kind)) + call.name +
                    std::to_string(call.mode) + std::to_string(call.handle));
  }
  return calls;
}

TEST_F(SettingsWindowTest, VolumesSetTheMixerAndLeaveTheSoundCallsAlone) {
  ASSERT_EQ(PlatformInit({}), 0);
  const int tune = LoadSoundFile("sound/tune.wav");
  const int effect = LoadSoundFile("sound/effect.wav");
  ASSERT_EQ(StartSound(tune, PLAY_LOOP), 0);
  ASSERT_EQ(StartSound(effect, PLAY_ONCE), 0);
  EXPECT_EQ(ChannelVolume(tune), MIX_MAX_VOLUME);
  EXPECT_EQ(ChannelVolume(effect), MIX_MAX_VOLUME);
  const std::vector<std::string> loud = SoundCalls();
  ASSERT_EQ(loud.size(), 2u);

  Settings settings = DefaultSettings();
  settings.music_volume = 3;
  settings.effects_volume = 7;
  UseSettings(settings);  // while they play
  EXPECT_EQ(ChannelVolume(tune), 3 * MIX_MAX_VOLUME / 10);
  EXPECT_EQ(ChannelVolume(effect), 7 * MIX_MAX_VOLUME / 10);

  // Started again, each at its own volume; the calls as they were.
  PresentFrame();
  StopSound(tune);
  PresentFrame();
  ASSERT_EQ(StartSound(tune, PLAY_LOOP), 0);
  ASSERT_EQ(StartSound(effect, PLAY_ONCE), 0);
  EXPECT_EQ(SoundCalls(), loud);
  EXPECT_EQ(ChannelVolume(tune), 3 * MIX_MAX_VOLUME / 10);
  EXPECT_EQ(ChannelVolume(effect), 7 * MIX_MAX_VOLUME / 10);

  // M mutes over both, and leaves them as set.
  ASSERT_TRUE(ToggleMute());
  EXPECT_EQ(Mix_MasterVolume(-1), 0);
  EXPECT_EQ(ChannelVolume(tune), 3 * MIX_MAX_VOLUME / 10);
  ASSERT_FALSE(ToggleMute());
  EXPECT_EQ(Mix_MasterVolume(-1), MIX_MAX_VOLUME);
}

TEST_F(SettingsWindowTest, SavedSettingsComeBackAtTheNextStart) {
  ASSERT_EQ(PlatformInit({}), 0);
  EXPECT_TRUE(CurrentSettings() == DefaultSettings());  // no file yet
  UseSettings(ChangedSettings());
  SaveSettings();
  PlatformEnd();
  ASSERT_TRUE(std::filesystem::exists(File()));
  ASSERT_EQ(PlatformInit({}), 0);
  EXPECT_TRUE(CurrentSettings() == ChangedSettings()) << SettingsText(CurrentSettings());
  EXPECT_TRUE(platform.config.integer_scale);
}

TEST_F(SettingsWindowTest, ThePauseBoxNamesTheKeyAndButtonThatPlayOn) {
  ASSERT_EQ(PlatformInit({}), 0);
  char line[96];
  PauseBoxLine(false, line, sizeof line);
  EXPECT_STREQ(line, "P: PLAY ON   S: SETTINGS   Q: QUIT");
  PauseBoxLine(true, line, sizeof line);
  EXPECT_STREQ(line, "START: PLAY ON   BACK: SETTINGS");
  Settings settings = DefaultSettings();
  GiveKey(&settings, ACTION_PAUSE, SDL_SCANCODE_RETURN);
  GiveButton(&settings, ACTION_PAUSE, SDL_CONTROLLER_BUTTON_Y);
  UseSettings(settings);
  PauseBoxLine(false, line, sizeof line);
  EXPECT_STREQ(line, "RETURN: PLAY ON   S: SETTINGS   Q: QUIT");
  PauseBoxLine(true, line, sizeof line);
  EXPECT_STREQ(line, "Y: PLAY ON   BACK: SETTINGS");
}

TEST_F(SettingsWindowTest, ADamagedFileIsSetAsideAndTheDefaultsUsed) {
  std::filesystem::create_directories(File().parent_path());
  std::ofstream(File()) << "version = 1\n[sound]\nmusic = loud\n";
  testing::internal::CaptureStderr();
  ASSERT_EQ(PlatformInit({}), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(CurrentSettings() == DefaultSettings());
  EXPECT_FALSE(std::filesystem::exists(File()));
  std::vector<std::string> aside;
  for (const auto& entry : std::filesystem::directory_iterator(File().parent_path())) {
    aside.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(aside[0].rfind("settings.ini.bad-", 0), 0u) << aside[0];
  EXPECT_EQ(aside[0].size(), std::string("settings.ini.bad-20261216-204133").size()) << aside[0];
  EXPECT_NE(said.find("is damaged (line 3: a volume is 0 to 10)"), std::string::npos) << said;
  EXPECT_NE(said.find(aside[0]), std::string::npos) << said;
  // One line says it all (the data folder's lines aside: there is none here).
  int lines = 0;
  std::istringstream said_lines(said);
  for (std::string line; std::getline(said_lines, line);)
    lines += line.find("settings.ini") != std::string::npos;
  EXPECT_EQ(lines, 1) << said;
}

TEST_F(SettingsWindowTest, AFileFarTooLargeIsSetAsideUnread) {
  std::filesystem::create_directories(File().parent_path());
  {
    std::ofstream file(File());
    file << "version = 1\n";
    for (int i = 0; i < 20000; ++i) file << "# a comment line\n";  // 340 KB, every line valid
  }
  testing::internal::CaptureStderr();
  ASSERT_EQ(PlatformInit({}), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(CurrentSettings() == DefaultSettings());
  EXPECT_FALSE(std::filesystem::exists(File()));
  EXPECT_NE(said.find("is damaged (far too large for settings)"), std::string::npos) << said;
}

// settings.ini that is a link to a device, or a pipe, is neither read nor
// waited on: it is set aside, and the game starts with the defaults.
TEST_F(SettingsWindowTest, OnlyARegularFileIsRead) {
  std::filesystem::create_directories(File().parent_path());
  for (const bool fifo : {false, true}) {
    std::filesystem::remove(File());
    if (fifo) {
      ASSERT_EQ(mkfifo(File().c_str(), 0600), 0);
    } else {
      std::filesystem::create_symlink("/dev/zero", File());
    }
    testing::internal::CaptureStderr();
    ASSERT_EQ(PlatformInit({}), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    PlatformEnd();
    EXPECT_TRUE(CurrentSettings() == DefaultSettings());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(File())));
    EXPECT_NE(said.find("is damaged (not a regular file): set aside as"), std::string::npos)
        << said;
    for (const auto& entry : std::filesystem::directory_iterator(File().parent_path())) {
      std::filesystem::remove(entry.path());
    }
  }
}

}  // namespace
