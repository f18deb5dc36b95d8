// The pause box and the settings box worked by a pad alone: SDL's virtual
// controllers of each maker's kind on the dummy display, the names the boxes
// show read back as they were drawn, and what the pad changed saved.

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sdl/button_names.h"
#include "platform/sdl/platform_state.h"
#include "platform/sdl/settings.h"
#include "platform/shell.h"
#include "test_files.h"

namespace {

// A game controller plugged in for as long as the object lives, that SDL
// takes for the maker's pad of `vendor` and `product`.
class VirtualController {
 public:
  VirtualController(Uint16 vendor, Uint16 product) {
    SDL_VirtualJoystickDesc desc = {};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = "Rungs settings controller";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(device, 0) << SDL_GetError();
    handle_ = device >= 0 ? SDL_JoystickOpen(device) : nullptr;
    EXPECT_NE(handle_, nullptr) << SDL_GetError();
  }
  ~VirtualController() {
    if (!handle_) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(handle_);
    SDL_JoystickClose(handle_);
    for (int device = 0; device < SDL_NumJoysticks(); ++device) {
      if (SDL_JoystickGetDeviceInstanceID(device) == id) SDL_JoystickDetachVirtual(device);
    }
  }
  VirtualController(const VirtualController&) = delete;
  VirtualController& operator=(const VirtualController&) = delete;

  // Pressed and let go, each taken by the window as its events come.
  void Press(SDL_GameControllerButton button) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(handle_, button, SDL_PRESSED), 0) << SDL_GetError();
    StandStill();
    ASSERT_EQ(SDL_JoystickSetVirtualButton(handle_, button, SDL_RELEASED), 0) << SDL_GetError();
    StandStill();
  }

 private:
  SDL_Joystick* handle_ = nullptr;
};

// All the boxes say now, one text to a line.
std::string Shown() {
  std::string texts;
  for (int i = 0; i < ShownTextCount(); ++i) texts += std::string(ShownText(i)) + "\n";
  return texts;
}

bool Shows(const std::string& text) {
  return Shown().find(text) != std::string::npos;
}

class SettingsBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    ASSERT_EQ(PlatformInit({}), 0);
  }
  void TearDown() override {
    PlatformEnd();
    unsetenv("XDG_CONFIG_HOME");
  }
  std::string SavedText() const {
    std::ifstream file(config_.path() / "rungs/settings.ini");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  TempFolder data_;
  InFolder in_data_{data_.path()};
  TempFolder config_;
};

struct PadKind {
  const char* name;
  Uint16 vendor, product;
  // The names the boxes give SDL's Start, Back, A, B, X and Y.
  const char *start, *back, *a, *b, *x, *y;
};

// clang-format off
constexpr PadKind kPadKinds[] = {
    // name                  vendor  product  start      back     a        b         x         y
    {"Xbox One",             0x045e, 0x02ea, "START",   "BACK",  "A",     "B",      "X",      "Y"},
    {"DualShock 4",          0x054c, 0x09cc, "OPTIONS", "SHARE", "CROSS", "CIRCLE", "SQUARE", "TRIANGLE"},
    {"DualSense",            0x054c, 0x0ce6, "OPTIONS", "SHARE", "CROSS", "CIRCLE", "SQUARE", "TRIANGLE"},
    {"Switch Pro",           0x057e, 0x2009, "PLUS",    "MINUS", "A",     "B",      "X",      "Y"},
};
// clang-format on

// Every action of the settings box by the pad: a volume changed, a button
// given to the jump, the board's name entered on the letter grid, the box
// closed and saved; every line names the pad's own buttons, and a key
// pressed brings the keyboard's names back.
TEST_F(SettingsBoxTest, APadAloneWorksTheBoxesWhichNameItsButtons) {
  for (const PadKind& kind : kPadKinds) {
    SCOPED_TRACE(kind.name);
    std::filesystem::remove(config_.path() / "rungs/settings.ini");
    UseSettings(DefaultSettings());
    VirtualController pad(kind.vendor, kind.product);
    StandStill();  // plugged in

    pad.Press(SDL_CONTROLLER_BUTTON_START);
    ASSERT_TRUE(PlayerPaused());
    EXPECT_TRUE(Shows(std::string(kind.start) + ": PLAY ON   " + kind.back + ": SETTINGS"))
        << Shown();
    EXPECT_TRUE(Shows(std::string("JUMP: ") + kind.a + "  PAUSE: " + kind.start)) << Shown();

    pad.Press(SDL_CONTROLLER_BUTTON_BACK);
    ASSERT_TRUE(SettingsBoxOpen());
    EXPECT_TRUE(Shows(std::string("D-PAD: CHOOSE, CHANGE   ") + kind.a + ": SET   " + kind.b +
                      ": BACK   " + kind.y + ": MUTE ALL"))
        << Shown();

    pad.Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);  // the music, from 10
    EXPECT_TRUE(Shows("< 9 >")) << Shown();
    for (int row = 0; row < 6; ++row) pad.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // the jump
    pad.Press(SDL_CONTROLLER_BUTTON_A);  // its pad button's cell, whichever was chosen
    pad.Press(SDL_CONTROLLER_BUTTON_BACK);
    EXPECT_EQ(CurrentSettings().buttons[ACTION_JUMP], SDL_CONTROLLER_BUTTON_A);  // cancelled
    EXPECT_TRUE(SettingsBoxOpen());
    pad.Press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(Shows(std::string("PRESS THE NEW PAD BUTTON FOR JUMP   ") + kind.back + ": CANCEL"))
        << Shown();
    pad.Press(SDL_CONTROLLER_BUTTON_Y);
    EXPECT_EQ(CurrentSettings().buttons[ACTION_JUMP], SDL_CONTROLLER_BUTTON_Y);
    EXPECT_TRUE(Shows(std::string("\n") + kind.y + "\n")) << Shown();  // in the jump's cell

    // The board's name: six lines down, "Abb" chosen, the last letter
    // taken back, done.
    for (int row = 0; row < 6; ++row) pad.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_TRUE(Shows("(LOGIN NAME)")) << Shown();
    pad.Press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(Shows(std::string("D-PAD: CHOOSE   ") + kind.a + ": TYPE   " + kind.x +
                      ": DELETE   " + kind.start + ": DONE   " + kind.b + ": BACK"))
        << Shown();
    pad.Press(SDL_CONTROLLER_BUTTON_A);          // A
    pad.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // N
    pad.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // a
    pad.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    pad.Press(SDL_CONTROLLER_BUTTON_A);  // b
    pad.Press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(Shows("BOARD NAME: Abb_")) << Shown();
    pad.Press(SDL_CONTROLLER_BUTTON_X);
    pad.Press(SDL_CONTROLLER_BUTTON_START);
    EXPECT_STREQ(CurrentSettings().board_name, "Ab");
    EXPECT_TRUE(Shows("\nAb\n")) << Shown();  // on its line

    pad.Press(SDL_CONTROLLER_BUTTON_B);  // closed, and saved
    EXPECT_FALSE(SettingsBoxOpen());
    WaitBehind(StartBehind([](void*, const std::atomic<bool>&) {}, nullptr));
    const std::string saved = SavedText();
    EXPECT_NE(saved.find("music = 9\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("jump = y\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[board]\nname = Ab\n"), std::string::npos) << saved;

    // A key pressed: the pause box names the keys again.
    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
    key.key.keysym.sym = SDLK_LSHIFT;
    SDL_PushEvent(&key);
    StandStill();
    EXPECT_TRUE(Shows("P: PLAY ON   S: SETTINGS   Q: QUIT")) << Shown();
    pad.Press(SDL_CONTROLLER_BUTTON_START);  // played on
    EXPECT_FALSE(PlayerPaused());
  }
}

// Leaving the grid by the pad's B, or Esc, gives the name back as it was.
TEST_F(SettingsBoxTest, TheNameGridLeftWithoutDoneKeepsTheNameAsItWas) {
  Settings settings = DefaultSettings();
  std::snprintf(settings.board_name, sizeof settings.board_name, "%s", "Ada");
  UseSettings(settings);
  VirtualController pad(0x045e, 0x02ea);
  StandStill();
  pad.Press(SDL_CONTROLLER_BUTTON_START);
  pad.Press(SDL_CONTROLLER_BUTTON_BACK);
  pad.Press(SDL_CONTROLLER_BUTTON_DPAD_UP);  // from the top to the last line
  pad.Press(SDL_CONTROLLER_BUTTON_A);
  pad.Press(SDL_CONTROLLER_BUTTON_X);
  pad.Press(SDL_CONTROLLER_BUTTON_A);
  EXPECT_STREQ(CurrentSettings().board_name, "AdA");
  pad.Press(SDL_CONTROLLER_BUTTON_B);
  EXPECT_STREQ(CurrentSettings().board_name, "Ada");
  EXPECT_TRUE(SettingsBoxOpen());  // the grid closed, not the box
}

// A replay watched is worked by the pad too, and its line says how with
// the pad's names, or the keys' after a key.
TEST_F(SettingsBoxTest, TheViewersLineNamesThePadThatWorksIt) {
  WatchReplay(true);
  VirtualController pad(0x054c, 0x09cc);
  StandStill();
  const ViewerView view = {true, true, 120, 3000, "1", true, -1};
  const struct {
    SDL_GameControllerButton button;
    ViewerCommand command;
  } kCases[] = {
      {SDL_CONTROLLER_BUTTON_A, ViewerCommand::Pause},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, ViewerCommand::StepBack},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, ViewerCommand::StepForward},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ViewerCommand::Slower},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, ViewerCommand::Faster},
  };
  for (const auto& c : kCases) {
    pad.Press(c.button);
    ViewerRequest request;
    ASSERT_TRUE(TakeViewerRequest(&request)) << c.button;
    EXPECT_EQ(request.command, c.command);
    EXPECT_FALSE(TakeViewerRequest(&request));
  }
  ShowViewer(view);
  EXPECT_TRUE(
      Shows("FRAME 120 / 3000   SPEED 1   PAUSED\n"
            "CROSS: PAUSE   D-LEFT D-RIGHT: STEP   L1 R1: SPEED\n"))
      << Shown();
  SDL_Event key = {};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
  key.key.keysym.sym = SDLK_LSHIFT;
  SDL_PushEvent(&key);
  StandStill();
  ShowViewer(view);
  EXPECT_TRUE(Shows("\nSPACE: PAUSE   , .: STEP   [ ]: SPEED   HOME END: FIRST LAST\n")) << Shown();
  WatchReplay(false);
}

// The one table of names, and the Nintendo pads' buttons by their places
// when SDL is told to give them so.
TEST(ButtonNamesTest, EachMakersPadHasItsOwnNames) {
  EXPECT_EQ(PadStyleOf(SDL_CONTROLLER_TYPE_PS3), PadStyle::PlayStation);
  EXPECT_EQ(PadStyleOf(SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR), PadStyle::Nintendo);
  EXPECT_EQ(PadStyleOf(SDL_CONTROLLER_TYPE_UNKNOWN), PadStyle::Xbox);
  EXPECT_STREQ(ButtonName(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadStyle::PlayStation), "L1");
  EXPECT_STREQ(ButtonName(SDL_CONTROLLER_BUTTON_A, PadStyle::Nintendo, false), "B");
  EXPECT_STREQ(ButtonName(SDL_CONTROLLER_BUTTON_Y, PadStyle::Nintendo, false), "X");
  EXPECT_STREQ(ButtonName(SDL_CONTROLLER_BUTTON_START, PadStyle::Nintendo, false), "PLUS");
  EXPECT_STREQ(ButtonName(SDL_CONTROLLER_BUTTON_INVALID, PadStyle::Xbox), "?");
  for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) {
    for (PadStyle style : {PadStyle::Xbox, PadStyle::PlayStation, PadStyle::Nintendo}) {
      EXPECT_LE(std::strlen(ButtonName(static_cast<SDL_GameControllerButton>(button), style)), 15u);
    }
  }
}

}  // namespace
