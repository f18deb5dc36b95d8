// Pad 1 while the game runs: SDL's virtual pads plugged in and pulled out on
// the dummy display, read through GetFrameInput like the game reads them.

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/shell.h"
#include "test_files.h"

namespace {

constexpr Sint16 kFarOver = 24000;     // well beyond the stick's dead zone
constexpr Sint16 kLittleOver = 8000;   // inside it
constexpr int kPlainButtons = 4;       // a plain joystick of four buttons,
constexpr int kPlainAxes = 4;          // four axes
constexpr int kPlainHats = 2;          // and two hats
constexpr int kDirectionsAndButtons =  // the five bits the game plays with
    PAD_DOWN | PAD_LEFT | PAD_RIGHT | PAD_UP | PAD_BUTTON_3;

// One control of a pad: a button, an axis or a hat, and the value it is set to.
struct Control {
  enum Kind { kButton, kAxis, kHat } kind;
  int index;
  int value;
};

Control Button(int index) {
  return {Control::kButton, index, SDL_PRESSED};
}
Control Axis(int index, int value) {
  return {Control::kAxis, index, value};
}
Control Hat(int index, int value) {
  return {Control::kHat, index, value};
}

// A pad plugged in for as long as the object lives. The platform opens it on
// its own; the handle here only moves its controls.
class VirtualPad {
 public:
  // A pad that SDL maps as a game controller, with the standard buttons (the
  // d-pad among them) and axes in SDL's own order.
  static SDL_VirtualJoystickDesc Controller() {
    SDL_VirtualJoystickDesc desc = {};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Rungs test controller";
    return desc;
  }
  // A pad that no mapping knows.
  static SDL_VirtualJoystickDesc PlainJoystick() {
    SDL_VirtualJoystickDesc desc = {};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = kPlainAxes;
    desc.nbuttons = kPlainButtons;
    desc.nhats = kPlainHats;
    desc.name = "Rungs test joystick";
    return desc;
  }

  explicit VirtualPad(const SDL_VirtualJoystickDesc& desc) {
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(device, 0) << SDL_GetError();
    handle_ = device >= 0 ? SDL_JoystickOpen(device) : nullptr;
    EXPECT_NE(handle_, nullptr) << SDL_GetError();
  }
  ~VirtualPad() { Unplug(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  void Set(const Control& control) { Move(control, control.value); }
  void Release(const Control& control) {
    Move(control, control.kind == Control::kHat ? SDL_HAT_CENTERED : 0);
  }

  void Unplug() {
    if (!handle_) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(handle_);
    SDL_JoystickClose(handle_);
    handle_ = nullptr;
    // Device indexes shift as pads come and go: find this one's now.
    for (int device = 0; device < SDL_NumJoysticks(); ++device) {
      if (SDL_JoystickGetDeviceInstanceID(device) == id) {
        EXPECT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
        return;
      }
    }
    ADD_FAILURE() << "the pad to unplug is gone";
  }

 private:
  void Move(const Control& control, int value) {
    ASSERT_NE(handle_, nullptr);
    int result = 0;
    switch (control.kind) {
      case Control::kButton:
        result = SDL_JoystickSetVirtualButton(handle_, control.index, static_cast<Uint8>(value));
        break;
      case Control::kAxis:
        result = SDL_JoystickSetVirtualAxis(handle_, control.index, static_cast<Sint16>(value));
        break;
      case Control::kHat:
        result = SDL_JoystickSetVirtualHat(handle_, control.index, static_cast<Uint8>(value));
        break;
    }
    EXPECT_EQ(result, 0) << SDL_GetError();
  }

  SDL_Joystick* handle_ = nullptr;
};

// Holds or lets go of a key. Without a display nothing presses keys, so this
// writes into the keyboard state that SDL hands out and the platform reads.
void SetKey(SDL_Scancode key, bool held) {
  const_cast<Uint8*>(SDL_GetKeyboardState(nullptr))[key] = held ? 1 : 0;
}

// A control set alone and the bits the game should read for it.
struct Case {
  const char* name;
  Control control;
  int bits;
};

// The window runs on SDL's dummy display, as in the other window tests.
class PadTest : public testing::Test {
 protected:
  void SetUp() override {
    // The dummy display never gives the window the keyboard focus, and SDL
    // drops pad presses of a program without it unless told otherwise.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    std::filesystem::create_directories(data_.path() / "picture");
  }
  void TearDown() override {
    SetScriptedInput(nullptr);
    PlatformEnd();
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
  }

  void Start() { ASSERT_EQ(PlatformInit({}), 0); }

  // One frame's messages, then the pad bits the game reads.
  int NextFrame() {
    EXPECT_EQ(ProcessWindowMessages(), 0);
    return GetFrameInput().pad1_bits;
  }

  // Sets each case's control alone, reads a frame, lets it go again.
  void ExpectBits(VirtualPad& pad, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      pad.Set(c.control);
      EXPECT_EQ(NextFrame() & kDirectionsAndButtons, c.bits);
      pad.Release(c.control);
      EXPECT_EQ(NextFrame(), 0);
    }
  }

  TempFolder data_;
  InFolder in_data_{data_.path()};
};

class ControllerTest : public PadTest {
 protected:
  void ExpectControllerBits(VirtualPad& pad) {
    const std::vector<Case> cases = {
        {"d-pad right", Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), PAD_RIGHT},
        {"d-pad left", Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), PAD_LEFT},
        {"d-pad up", Button(SDL_CONTROLLER_BUTTON_DPAD_UP), PAD_UP},
        {"d-pad down", Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN), PAD_DOWN},
        {"left stick up", Axis(SDL_CONTROLLER_AXIS_LEFTY, -kFarOver), PAD_UP},
        {"left stick down", Axis(SDL_CONTROLLER_AXIS_LEFTY, kFarOver), PAD_DOWN},
        {"left stick left", Axis(SDL_CONTROLLER_AXIS_LEFTX, -kFarOver), PAD_LEFT},
        {"left stick right", Axis(SDL_CONTROLLER_AXIS_LEFTX, kFarOver), PAD_RIGHT},
        {"left stick a little up", Axis(SDL_CONTROLLER_AXIS_LEFTY, -kLittleOver), 0},
        {"right stick up", Axis(SDL_CONTROLLER_AXIS_RIGHTY, -kFarOver), 0},
        {"south button", Button(SDL_CONTROLLER_BUTTON_A), PAD_BUTTON_3},
        {"west button", Button(SDL_CONTROLLER_BUTTON_X), PAD_BUTTON_3},
        {"east button", Button(SDL_CONTROLLER_BUTTON_B), 0},
        {"north button", Button(SDL_CONTROLLER_BUTTON_Y), 0},
        {"back", Button(SDL_CONTROLLER_BUTTON_BACK), 0},
    };
    ExpectBits(pad, cases);
  }
};

TEST_F(ControllerTest, PluggedInMidRunIsReadAndDroppedWithoutRestart) {
  Start();
  EXPECT_EQ(NextFrame(), 0);
  {
    VirtualPad pad(VirtualPad::Controller());
    EXPECT_EQ(NextFrame(), 0);
    ExpectControllerBits(pad);

    // Pulled out while a direction and button 3 are held: nothing stays held.
    pad.Set(Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT));
    pad.Set(Button(SDL_CONTROLLER_BUTTON_A));
    EXPECT_EQ(NextFrame(), PAD_LEFT | PAD_BUTTON_3);
    pad.Unplug();
    EXPECT_EQ(NextFrame(), 0);
    EXPECT_EQ(NextFrame(), 0);
  }
  VirtualPad again(VirtualPad::Controller());
  ExpectControllerBits(again);
}

// Start is the player's pause: pressed, the game stands still after the
// frame; pressed again, it plays on. No pad bit comes of it.
TEST_F(ControllerTest, StartPausesAndPlaysOn) {
  Start();
  VirtualPad pad(VirtualPad::Controller());
  EXPECT_EQ(NextFrame(), 0);
  pad.Set(Button(SDL_CONTROLLER_BUTTON_START));
  SDL_PumpEvents();  // the press is queued
  pad.Release(Button(SDL_CONTROLLER_BUTTON_START));
  struct Later {
    VirtualPad* pad;
    std::atomic<bool> pressed = false;
  } later{&pad};
  const SDL_TimerID timer = SDL_AddTimer(
      300,
      [](Uint32, void* param) -> Uint32 {
        Later* later = static_cast<Later*>(param);
        later->pressed = true;
        later->pad->Set(Button(SDL_CONTROLLER_BUTTON_START));
        return 0;
      },
      &later);
  EXPECT_EQ(NextFrame(), 0);  // paused here until the second press
  EXPECT_TRUE(later.pressed);
  SDL_RemoveTimer(timer);
}

TEST_F(PadTest, PadWithoutMappingIsAPlainJoystick) {
  Start();
  VirtualPad pad(VirtualPad::PlainJoystick());
  const std::vector<Case> cases = {
      {"hat right", Hat(0, SDL_HAT_RIGHT), PAD_RIGHT},
      {"hat left", Hat(0, SDL_HAT_LEFT), PAD_LEFT},
      {"hat up", Hat(0, SDL_HAT_UP), PAD_UP},
      {"hat down", Hat(0, SDL_HAT_DOWN), PAD_DOWN},
      {"hat left and up", Hat(0, SDL_HAT_LEFTUP), PAD_LEFT | PAD_UP},
      {"second hat", Hat(1, SDL_HAT_RIGHT), 0},
      {"axis 0 left", Axis(0, -kFarOver), PAD_LEFT},
      {"axis 0 right", Axis(0, kFarOver), PAD_RIGHT},
      {"axis 1 up", Axis(1, -kFarOver), PAD_UP},
      {"axis 1 down", Axis(1, kFarOver), PAD_DOWN},
      {"axis 1 a little down", Axis(1, kLittleOver), 0},
      {"axis 2", Axis(2, kFarOver), 0},
      {"axis 3", Axis(3, -kFarOver), 0},
      {"first button", Button(0), 0},
      {"second button", Button(1), 0},
      {"third button", Button(2), PAD_BUTTON_3},
      {"fourth button", Button(3), 0},
  };
  ExpectBits(pad, cases);
}

TEST_F(PadTest, SecondPadWaitsUntilTheFirstIsLost) {
  Start();
  VirtualPad first(VirtualPad::Controller());
  VirtualPad second(VirtualPad::PlainJoystick());
  EXPECT_EQ(NextFrame(), 0);

  second.Set(Button(2));
  first.Set(Button(SDL_CONTROLLER_BUTTON_DPAD_UP));
  EXPECT_EQ(NextFrame(), PAD_UP);  // the first pad plugged in is pad 1

  first.Unplug();
  EXPECT_EQ(NextFrame(), PAD_BUTTON_3);  // the other takes over

  VirtualPad third(VirtualPad::Controller());
  third.Set(Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN));
  EXPECT_EQ(NextFrame(), PAD_BUTTON_3);  // a newcomer waits its turn
  third.Unplug();
  EXPECT_EQ(NextFrame(), PAD_BUTTON_3);  // and leaving does not drop pad 1
}

TEST_F(PadTest, KeyboardWorksWithAndWithoutAPad) {
  struct KeyCase {
    SDL_Scancode key;
    int scan_code;
  };
  const KeyCase keys[] = {
      {SDL_SCANCODE_LEFT, SCAN_LEFT}, {SDL_SCANCODE_KP_8, SCAN_NUMPAD8}, {SDL_SCANCODE_X, SCAN_X},
      {SDL_SCANCODE_C, SCAN_C},       {SDL_SCANCODE_Z, SCAN_X},  // Z jumps as X does
  };
  // Each key reads as its scan code alone, beside whatever the pad holds.
  auto expect_keys = [&](int pad_bits) {
    for (const KeyCase& k : keys) {
      SCOPED_TRACE(SDL_GetScancodeName(k.key));
      SetKey(k.key, true);
      EXPECT_EQ(NextFrame(), pad_bits);
      for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(GetFrameInput().keys[code] != 0, code == k.scan_code) << code;
      }
      SetKey(k.key, false);
    }
    EXPECT_EQ(NextFrame(), pad_bits);
  };

  Start();
  expect_keys(0);
  VirtualPad pad(VirtualPad::Controller());
  expect_keys(0);
  pad.Set(Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
  expect_keys(PAD_RIGHT);

  // A demo's script stands in for both, the held pad included, until it ends.
  FrameInput script = {};
  script.keys[SCAN_DOWN] = 1;
  script.pad1_bits = PAD_BUTTON_3;
  SetScriptedInput(&script);
  EXPECT_EQ(NextFrame(), PAD_BUTTON_3);
  EXPECT_EQ(GetFrameInput().keys[SCAN_DOWN], 1);
  SetScriptedInput(nullptr);
  EXPECT_EQ(NextFrame(), PAD_RIGHT);

  pad.Unplug();
  expect_keys(0);
}

// The GUID by which SDL and the controller database know a pad like `desc`.
std::string GuidOf(const SDL_VirtualJoystickDesc& desc) {
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return "";
  char guid[33] = "";
  const int device = SDL_JoystickAttachVirtualEx(&desc);
  if (device >= 0) {
    SDL_JoystickGUID id = SDL_JoystickGetDeviceGUID(device);
    // Bytes 2 and 3 hold a checksum of the pad's name, which the database's
    // lines leave at zero.
    id.data[2] = id.data[3] = 0;
    SDL_JoystickGetGUIDString(id, guid, sizeof guid);
    SDL_JoystickDetachVirtual(device);
  }
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  return guid;
}

TEST_F(PadTest, ControllerDatabaseBesideThePicturesMapsAnUnknownPad) {
  const std::string guid = GuidOf(VirtualPad::PlainJoystick());
  ASSERT_FALSE(guid.empty()) << SDL_GetError();
  std::ofstream(data_.path() / "gamecontrollerdb.txt")
      << "# pads that SDL does not know\n"
      << guid << ",Rungs test joystick,a:b3,x:b0,dpright:h1.2,leftx:a2,lefty:a3,platform:"
      << SDL_GetPlatform() << ",\n";
  Start();
  VirtualPad pad(VirtualPad::PlainJoystick());
  const std::vector<Case> cases = {
      {"mapped south button", Button(3), PAD_BUTTON_3},
      {"mapped west button", Button(0), PAD_BUTTON_3},
      {"third button, unmapped", Button(2), 0},
      {"mapped d-pad right", Hat(1, SDL_HAT_RIGHT), PAD_RIGHT},
      {"first hat, unmapped", Hat(0, SDL_HAT_RIGHT), 0},
      {"mapped left stick up", Axis(3, -kFarOver), PAD_UP},
      {"axis 1, unmapped", Axis(1, -kFarOver), 0},
  };
  ExpectBits(pad, cases);
}

}  // namespace
