// The player's settings: the volumes of the music and of the effects, the
// key and the pad button of each action, and whole-number scaling. They are
// read from settings.ini at start (in a window only: a demo played headless
// never sees them) and saved there when the player changes them. They
// change the platform alone, never what the game sees of a frame.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "platform/platform.h"

inline constexpr int kMaxVolume = 10;

// The actions the player can give keys and buttons to.
enum Action : int { ACTION_LEFT, ACTION_RIGHT, ACTION_UP, ACTION_DOWN, ACTION_JUMP, ACTION_PAUSE };

struct ActionRow {
  const char* shown;                // in the settings box
  const char* saved;                // in settings.ini
  SDL_Scancode key;                 // the default key
  SDL_GameControllerButton button;  // the default pad button
  int game_key;  // the game's scan code the key gives (0: none; the pause is the platform's)
  int pad_bit;   // the pad 1 bit the button gives (0: none)
};

// clang-format off
inline constexpr ActionRow ACTIONS[] = {
    // shown    saved    default key          default button                    game key    pad bit
    {"LEFT",  "left",  SDL_SCANCODE_LEFT,  SDL_CONTROLLER_BUTTON_DPAD_LEFT,  SCAN_LEFT,  PAD_LEFT},
    {"RIGHT", "right", SDL_SCANCODE_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SCAN_RIGHT, PAD_RIGHT},
    {"UP",    "up",    SDL_SCANCODE_UP,    SDL_CONTROLLER_BUTTON_DPAD_UP,    SCAN_UP,    PAD_UP},
    {"DOWN",  "down",  SDL_SCANCODE_DOWN,  SDL_CONTROLLER_BUTTON_DPAD_DOWN,  SCAN_DOWN,  PAD_DOWN},
    {"JUMP",  "jump",  SDL_SCANCODE_X,     SDL_CONTROLLER_BUTTON_A,          SCAN_X,     PAD_BUTTON_3},
    {"PAUSE", "pause", SDL_SCANCODE_P,     SDL_CONTROLLER_BUTTON_START,      0,          0},
};
// clang-format on
inline constexpr int kActionCount = static_cast<int>(std::size(ACTIONS));
static_assert(kActionCount == ACTION_PAUSE + 1);

// The name a board lists the player's runs under: 1 to 16 letters, digits,
// spaces, - and _ ("" in the settings: the login name).
inline constexpr int kMaxBoardName = 16;
bool BoardNameLetter(char c);
bool BoardNameAllowed(const char* name);

struct Settings {
  int music_volume = kMaxVolume;  // 0 to kMaxVolume
  int effects_volume = kMaxVolume;
  SDL_Scancode keys[kActionCount] = {};
  SDL_GameControllerButton buttons[kActionCount] = {};
  bool whole_scale = false;                 // the picture enlarged by whole factors only
  bool ghost_shown = true;                  // a ghost raced is drawn (G switches it)
  char board_name[kMaxBoardName + 1] = {};  // for --board without --name; "": none
};

Settings DefaultSettings();
// The keys and buttons of the actions back to their defaults.
void DefaultKeys(Settings* settings);
bool operator==(const Settings& a, const Settings& b);

// Whether `key` may be given to `action`: Esc (which cancels the choice),
// M (the sound) and F11 (full screen) are never an action's, Pause is only
// the pause's, and Q and S are never the pause's (they answer the pause box). The pad's Back opens
// the settings from the pause box, and is not the pause's either.
bool KeyAllowed(int action, SDL_Scancode key);
bool ButtonAllowed(int action, SDL_GameControllerButton button);
// Whether `key` may be given to `action` as the settings are: allowed it,
// and the action that has it (if any) allowed `action`'s old key in
// exchange (the pause never takes Q, nor another action the Pause key).
bool CanGiveKey(const Settings& settings, int action, SDL_Scancode key);
bool CanGiveButton(const Settings& settings, int action, SDL_GameControllerButton button);
// Gives `key` to `action`; an action that had it takes `action`'s old one,
// so no action is ever left without.
void GiveKey(Settings* settings, int action, SDL_Scancode key);
void GiveButton(Settings* settings, int action, SDL_GameControllerButton button);

// What the keys and the pad's buttons give the game under `settings`: the
// game's scan code of each SDL scancode (0: none), and the pad 1 bits of
// each button. The standard keys stand but that an action's default key
// does only what it is given, so a key given away is not kept as well;
// Space and Z jump, and the pad's X, while no action has them.
void KeyMapOf(const Settings& settings, uint8_t key_map[SDL_NUM_SCANCODES]);
void ButtonBitsOf(const Settings& settings, int button_bits[SDL_CONTROLLER_BUTTON_MAX]);

// A key's name in settings.ini, and back: SDL's name where it names that key
// alone, else "scancode N" (the ISO key beside the left Shift, the Japanese
// and Korean keys, a second Return). KeyFromName gives SDL_SCANCODE_UNKNOWN
// for a name no key has.
std::string KeyName(SDL_Scancode key);
SDL_Scancode KeyFromName(const std::string& name);

// The names shown in the settings box, in capitals (at most 15 letters): a
// button's as the pad in use prints it (button_names.h).
void KeyLabel(SDL_Scancode key, char* label, size_t size);
const char* ButtonLabel(SDL_GameControllerButton button);

// settings.ini's text, and back. ReadSettings fills in what the text leaves
// out from the defaults; false, with the line and the reason, for a text it
// cannot take as it is.
std::string SettingsText(const Settings& settings);
bool ReadSettings(const std::string& text, Settings* settings, std::string* reason);

// The settings in use. LoadSettings reads settings.ini at start (a damaged
// one is set aside with a message, and the defaults used); UseSettings puts
// new ones to use at once (keys, volumes, scaling), and SaveSettings writes
// them behind the game. EndSettings waits for a save under way.
void LoadSettings();
const Settings& CurrentSettings();
void UseSettings(const Settings& settings);
void SaveSettings();
void EndSettings();
