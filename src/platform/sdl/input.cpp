// Keyboard, pad 1 and the page's touch controls, or the scripted input of a
// demo in their place.

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/common/files.h"
#include "platform/sdl/button_names.h"
#include "platform/sdl/data_root.h"
#include "platform/sdl/key_table.h"
#include "platform/sdl/platform_state.h"
#include "platform/sdl/settings.h"

namespace {

// Stick positions beyond half way count as a direction.
constexpr Sint16 kStickDeadzone = 16384;

struct InputState {
  // Pad 1: a game controller when SDL knows the device's mapping, otherwise
  // a plain joystick.
  SDL_GameController* controller = nullptr;
  SDL_Joystick* joystick = nullptr;
  SDL_JoystickID pad_id = -1;

  FrameInput frame_input = {};           // what this frame's reads return
  const FrameInput* scripted = nullptr;  // a demo's input, or nullptr

  // The player's keys and buttons: the game's scan code of each key, the
  // pad 1 bits of each button of a game controller.
  uint8_t key_map[SDL_NUM_SCANCODES] = {};
  int button_bits[SDL_CONTROLLER_BUTTON_MAX] = {};

  // The page's touch controls, by action: held now, and pressed since the
  // last read (a tap shorter than a frame still counts for one frame).
  bool touch_held[kActionCount] = {};
  bool touch_pressed[kActionCount] = {};
  int touch_pauses = 0;  // presses of the pause control not yet taken

  bool pad_in_use = false;  // a pad's button was pressed since the last key
};
InputState input_state;

void OpenPad(int device_index) {
  if (input_state.controller || input_state.joystick) return;
  if (SDL_IsGameController(device_index)) {
    input_state.controller = SDL_GameControllerOpen(device_index);
    if (input_state.controller)
      input_state.joystick = SDL_GameControllerGetJoystick(input_state.controller);
  } else {
    input_state.joystick = SDL_JoystickOpen(device_index);
  }
  input_state.pad_id = input_state.joystick ? SDL_JoystickInstanceID(input_state.joystick) : -1;
}

void ClosePad() {
  if (input_state.controller) {
    SDL_GameControllerClose(input_state.controller);
  } else if (input_state.joystick) {
    SDL_JoystickClose(input_state.joystick);
  }
  input_state.controller = nullptr;
  input_state.joystick = nullptr;
  input_state.pad_id = -1;
}

int DirectionBits(bool down, bool left, bool right, bool up) {
  return (down ? PAD_DOWN : 0) | (left ? PAD_LEFT : 0) | (right ? PAD_RIGHT : 0) |
         (up ? PAD_UP : 0);
}

int StickBits(Sint16 x, Sint16 y) {
  return DirectionBits(y >= kStickDeadzone, x <= -kStickDeadzone, x >= kStickDeadzone,
                       y <= -kStickDeadzone);
}

int ControllerBits() {
  auto held = [](SDL_GameControllerButton button) {
    return SDL_GameControllerGetButton(input_state.controller, button) != 0;
  };
  int bits = 0;
  for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) {
    if (input_state.button_bits[button] != 0 && held(static_cast<SDL_GameControllerButton>(button)))
      bits |= input_state.button_bits[button];
  }
  bits |= StickBits(SDL_GameControllerGetAxis(input_state.controller, SDL_CONTROLLER_AXIS_LEFTX),
                    SDL_GameControllerGetAxis(input_state.controller, SDL_CONTROLLER_AXIS_LEFTY));
  return bits;
}

int JoystickBits() {
  int bits = 0;
  if (SDL_JoystickNumHats(input_state.joystick) > 0) {
    const Uint8 hat = SDL_JoystickGetHat(input_state.joystick, 0);
    bits |= DirectionBits(hat & SDL_HAT_DOWN, hat & SDL_HAT_LEFT, hat & SDL_HAT_RIGHT,
                          hat & SDL_HAT_UP);
  }
  if (SDL_JoystickNumAxes(input_state.joystick) >= 2) {
    bits |= StickBits(SDL_JoystickGetAxis(input_state.joystick, 0),
                      SDL_JoystickGetAxis(input_state.joystick, 1));
  }
  if (SDL_JoystickNumButtons(input_state.joystick) > 2 &&
      SDL_JoystickGetButton(input_state.joystick, 2)) {
    bits |= PAD_BUTTON_3;
  }
  return bits;
}

// The input of this frame's reads: the demo's when one is scripted.
const FrameInput& CurrentInput() {
  if (input_state.scripted) input_state.frame_input = *input_state.scripted;
  return input_state.frame_input;
}

}  // namespace

void UseInputSettings(const Settings& settings) {
  KeyMapOf(settings, input_state.key_map);
  ButtonBitsOf(settings, input_state.button_bits);
}

void InitInput() {
  input_state = {};
  UseInputSettings(DefaultSettings());
  if (platform.config.headless) return;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    std::fprintf(stderr, "rungs: no game pads: %s\n", SDL_GetError());
    return;
  }
  // SDL knows many pads already; a gamecontrollerdb.txt beside the pictures
  // adds more.
  const std::string database = DataPath("gamecontrollerdb.txt");
  std::error_code error;
  if (std::filesystem::is_regular_file(PathFromUtf8(database), error)) {
    if (SDL_GameControllerAddMappingsFromFile(database.c_str()) < 0) {
      std::fprintf(stderr, "rungs: cannot read %s: %s\n", database.c_str(), SDL_GetError());
    }
  }
  // Pads present at start arrive as device-added events too.
}

void EndInput() {
  ClosePad();
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  input_state = {};
}

void HandleDeviceEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_JOYDEVICEADDED:
      OpenPad(event.jdevice.which);
      RedrawOverlayForPad();
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_JOYDEVICEREMOVED:
      if (event.jdevice.which != input_state.pad_id) break;
      ClosePad();
      // Another pad still plugged in becomes pad 1.
      for (int i = 0; i < SDL_NumJoysticks() && !input_state.joystick; ++i) OpenPad(i);
      RedrawOverlayForPad();
      break;
  }
}

void ReadLiveInput() {
  if (platform.config.headless) {
    input_state.frame_input = {};  // no devices
    return;
  }
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  GameKeysFromSdl(state, count, input_state.key_map, input_state.frame_input.keys);
  input_state.frame_input.pad1_bits = input_state.controller ? ControllerBits()
                                      : input_state.joystick ? JoystickBits()
                                                             : 0;
  // A touch control gives its action's game key, whatever key the player
  // gave the action.
  for (int action = 0; action < kActionCount; ++action) {
    const int game_key = ACTIONS[action].game_key;
    if (game_key != 0 && (input_state.touch_held[action] || input_state.touch_pressed[action]))
      input_state.frame_input.keys[game_key] = 1;
    input_state.touch_pressed[action] = false;
  }
}

void NoteDeviceUsed(bool pad) {
  if (pad == input_state.pad_in_use) return;
  input_state.pad_in_use = pad;
  // The boxes' names are the other device's now (the viewer's line is
  // made afresh with each frame).
  if (PlayerPaused() || SettingsBoxOpen()) RedrawOverlay();
}

bool PadInUse() {
  return input_state.pad_in_use;
}

PadStyle PadStyleInUse() {
  return input_state.controller ? PadStyleOf(SDL_GameControllerGetType(input_state.controller))
                                : PadStyle::Xbox;
}

void TouchAction(int action, bool down) {
  if (action < 0 || action >= kActionCount || down == input_state.touch_held[action]) return;
  input_state.touch_held[action] = down;
  if (!down) return;
  input_state.touch_pressed[action] = true;
  if (action == ACTION_PAUSE) ++input_state.touch_pauses;
}

bool TakeTouchPause() {
  if (input_state.touch_pauses == 0) return false;
  --input_state.touch_pauses;
  return true;
}

void SetScriptedInput(const FrameInput* input) {
  input_state.scripted = input;
  if (!input_state.scripted) ReadLiveInput();
}

const FrameInput& GetFrameInput() {
  return CurrentInput();
}
