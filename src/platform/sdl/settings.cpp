/*
 * Keeps the player's settings in memory and in a text file, and hands them to the input, the sound
 * and the window's scaling. LoadSettings reads the file, checks it as a whole and ends in
 * UseSettings, through which new settings take effect; SaveSettings turns those in use into text
 * and has it written behind the game. That job reads the shared `state`, so whatever replaces the
 * path or the text waits for it first. No two actions may share a key or a button: the Give
 * functions keep to this by swapping, and a file that breaks it is refused.
 */
#include "platform/sdl/settings.h"

#include <SDL.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/common/file_lock.h"
#include "platform/common/files.h"
#include "platform/sdl/button_names.h"
#include "platform/sdl/key_table.h"
#include "platform/sdl/platform_state.h"
#include "platform/sdl/system.h"

namespace {

constexpr int kFileVersion = 1;
constexpr const char* kFileName = "settings.ini";
constexpr const char* kLockName = "settings.lock";       // held while a copy of the game writes it
constexpr std::string_view kScancodeName = "scancode ";  // a key SDL has no name of its own for
constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;      // settings.ini is some 400 bytes

// The job behind the game gets a pointer to this and reads `path` and `saving` from it: neither
// may change between StartBehind and WaitForSave.
struct SettingsState {
  Settings settings = DefaultSettings();
  std::string path;    // settings.ini, "" when there is no folder for it
  std::string reason;  // why not
  // The text being saved behind the game, and its job.
  std::string saving;
  // Means something only while `save_started` is true.
  long save_ticket = 0;
  bool save_started = false;
  bool scale_asked = false;  // --integer-scale: whole factors in this run whatever is saved
};
SettingsState state;

// The lines are split at \n alone, so a file with \r\n endings leaves a \r at the end of each,
// which goes here with the blanks.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Two digits at most, so std::stoi cannot overflow. "11" is stored in *volume before it is
// refused, which does no harm: ReadSettings then drops all it has read.
bool ReadVolume(const std::string& value, int* volume) {
  if (value.empty() || value.size() > 2) return false;
  for (const char c : value) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  *volume = std::stoi(value);
  return *volume <= kMaxVolume;
}

bool ReadSwitch(const std::string& value, bool* on) {
  if (value != "on" && value != "off") return false;
  *on = value == "on";
  return true;
}

// The index found is also the action's place in `keys` and `buttons` of Settings. The match is
// exact, capitals included.
int FindAction(const std::string& saved) {
  for (int a = 0; a < kActionCount; ++a) {
    if (saved == ACTIONS[a].saved) return a;
  }
  return -1;
}

// The lock beside `path` (settings.ini) that two copies of the game writing
// it take in turn.
std::string LockPath(const std::string& path) {
  return Utf8FromPath(PathFromUtf8(path).parent_path() / kLockName);
}

// Reads one "name = value" line of `section` into `settings`; the reason
// when it cannot.
std::string ReadLine(const std::string& section, const std::string& name, const std::string& value,
                     Settings* settings) {
  // Looked up for any name; -1, as for "music", matters only in [keys] and [pad], where it leads
  // to the "there is no setting" answer.
  const int action = FindAction(name);
  if (section == "sound" && name == "music") {
    if (!ReadVolume(value, &settings->music_volume)) return "a volume is 0 to 10";
  } else if (section == "sound" && name == "effects") {
    if (!ReadVolume(value, &settings->effects_volume)) return "a volume is 0 to 10";
  } else if (section == "keys" && action >= 0) {
    const SDL_Scancode key = KeyFromName(value);
    if (key == SDL_SCANCODE_UNKNOWN) return "no key is named \"" + value + "\"";
    if (!KeyAllowed(action, key)) return value + " cannot be the " + name + " key";
    settings->keys[action] = key;
  } else if (section == "pad" && action >= 0) {
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(value.c_str());
    if (button == SDL_CONTROLLER_BUTTON_INVALID) return "no pad button is named \"" + value + "\"";
    if (!ButtonAllowed(action, button)) return value + " cannot be the " + name + " button";
    settings->buttons[action] = button;
  } else if (section == "window" && name == "whole_scale") {
    if (!ReadSwitch(value, &settings->whole_scale)) return "a switch is on or off";
  } else if (section == "ghost" && name == "shown") {
    if (!ReadSwitch(value, &settings->ghost_shown)) return "a switch is on or off";
  } else if (section == "board" && name == "name") {
    // Checked before it is copied, so an unfit name is refused and not cut short. An empty value
    // passes: it is what SettingsText writes when there is no name.
    if (!BoardNameAllowed(value.c_str())) {
      return "a board's name is at most 16 letters, digits, spaces, - and _";
    }
    std::snprintf(settings->board_name, sizeof settings->board_name, "%s", value.c_str());
  } else {
    return "there is no setting \"" + name + "\" in [" + section + "]";
  }
  return "";
}

// The time in the name of a file set aside: 20261216-204133 (UTC).
std::string TimeStamp() {
  using namespace std::chrono;
  // `day` is the midnight before `now`, and the time is what lies between: 74493 seconds give
  // 20:41:33.
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02u-%02d%02d%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

// Runs behind the game. It reads the text made beforehand and not `settings`, which the game may
// change meanwhile. The flag it is handed is not looked at, so a write once begun is not broken
// off by it.
void Save(void* context, const std::atomic<bool>&) {
  const SettingsState& saving = *static_cast<const SettingsState*>(context);
  std::string reason;
  const FileLock lock(
      LockPath(saving.path));  // without it (a folder not written) the write says why
  if (!WriteKeptFile(saving.path.c_str(), saving.saving.data(), saving.saving.size(), &reason)) {
    std::fprintf(stderr, "rungs: cannot save the settings in %s: %s\n", saving.path.c_str(),
                 reason.c_str());
    return;
  }
  // Reached only when the file was written.
  KeepScores();  // the page copies its folder to the browser's storage
}

// Waits for a save at most once: with `save_started` cleared, a further call returns at once until
// SaveSettings starts another.
void WaitForSave() {
  if (state.save_started) WaitBehind(state.save_ticket);
  state.save_started = false;
}

}  // namespace

Settings DefaultSettings() {
  Settings settings;
  DefaultKeys(&settings);
  return settings;
}

// Apart from DefaultSettings, so that the keys and buttons can go back to their defaults while the
// volumes, the switches and the board's name stay.
void DefaultKeys(Settings* settings) {
  for (int a = 0; a < kActionCount; ++a) {
    settings->keys[a] = ACTIONS[a].key;
    settings->buttons[a] = ACTIONS[a].button;
  }
}

// The board's name is compared as a string, since the bytes after its end may differ between equal
// names.
bool operator==(const Settings& a, const Settings& b) {
  return a.music_volume == b.music_volume && a.effects_volume == b.effects_volume &&
         std::memcmp(a.keys, b.keys, sizeof a.keys) == 0 &&
         std::memcmp(a.buttons, b.buttons, sizeof a.buttons) == 0 &&
         a.whole_scale == b.whole_scale && a.ghost_shown == b.ghost_shown &&
         std::strcmp(a.board_name, b.board_name) == 0;
}

bool BoardNameLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '-' || c == '_';
}

// The length is tested at each letter, so an overlong name is read no further than one letter past
// the limit: with 16, the letter at index 16 already refuses it.
bool BoardNameAllowed(const char* name) {
  size_t length = 0;
  for (; name[length] != '\0'; ++length) {
    if (length == kMaxBoardName || !BoardNameLetter(name[length])) return false;
  }
  // settings.ini's values are trimmed: a name neither starts nor ends with a space.
  return length == 0 || (name[0] != ' ' && name[length - 1] != ' ');
}

// Refuses keys that no action may have, or that this one may not: Q, for one, ends the game while
// it is paused, so it cannot be the pause key. The range in the default case matters because
// KeyMapOf uses the key as an index.
bool KeyAllowed(int action, SDL_Scancode key) {
  switch (key) {
    case SDL_SCANCODE_UNKNOWN:
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_M:
    case SDL_SCANCODE_F11:
      return false;
    case SDL_SCANCODE_PAUSE:  // the pause's whatever the pause key is
      return action == ACTION_PAUSE;
    case SDL_SCANCODE_Q:
    case SDL_SCANCODE_S:
      return action != ACTION_PAUSE;
    default:
      return key > SDL_SCANCODE_UNKNOWN && key < SDL_NUM_SCANCODES;
  }
}

// The range keeps the button a valid index for ButtonBitsOf.
bool ButtonAllowed(int action, SDL_GameControllerButton button) {
  if (button <= SDL_CONTROLLER_BUTTON_INVALID || button >= SDL_CONTROLLER_BUTTON_MAX) return false;
  return !(action == ACTION_PAUSE && button == SDL_CONTROLLER_BUTTON_BACK);
}

// GiveKey swaps, so the action that holds `key` now must be allowed the key it gets in return.
// With the pause on the Pause key and the jump on X, the pause cannot be given X: the jump would
// get Pause, which is the pause's alone.
bool CanGiveKey(const Settings& settings, int action, SDL_Scancode key) {
  if (!KeyAllowed(action, key)) return false;
  for (int a = 0; a < kActionCount; ++a) {
    if (a != action && settings.keys[a] == key && !KeyAllowed(a, settings.keys[action])) {
      return false;
    }
  }
  return true;
}

// The same rule for the pad: an action on Back cannot be given the pause's button, as the pause
// would get Back.
bool CanGiveButton(const Settings& settings, int action, SDL_GameControllerButton button) {
  if (!ButtonAllowed(action, button)) return false;
  for (int a = 0; a < kActionCount; ++a) {
    if (a != action && settings.buttons[a] == button &&
        !ButtonAllowed(a, settings.buttons[action])) {
      return false;
    }
  }
  return true;
}

// Checks nothing itself; CanGiveKey tells beforehand whether both actions may have their new keys.
// With the jump on X and the pause on P, giving the jump P puts the pause on X. The other action
// must be served first, while the old key is still in `settings`.
void GiveKey(Settings* settings, int action, SDL_Scancode key) {
  for (int a = 0; a < kActionCount; ++a) {
    if (a != action && settings->keys[a] == key) settings->keys[a] = settings->keys[action];
  }
  settings->keys[action] = key;
}

void GiveButton(Settings* settings, int action, SDL_GameControllerButton button) {
  for (int a = 0; a < kActionCount; ++a) {
    if (a != action && settings->buttons[a] == button) {
      settings->buttons[a] = settings->buttons[action];
    }
  }
  settings->buttons[action] = button;
}

// The order counts: the standard keys first, then the actions' default keys cleared, then the
// player's keys set. A default key the player moved away from thus does nothing, and one given to
// another action gets that action's game key. Clearing last would wipe keys still in use.
void KeyMapOf(const Settings& settings, uint8_t key_map[SDL_NUM_SCANCODES]) {
  for (int key = 0; key < SDL_NUM_SCANCODES; ++key) {
    key_map[key] = static_cast<uint8_t>(StandardGameKey(static_cast<SDL_Scancode>(key)));
  }
  for (const ActionRow& action : ACTIONS) key_map[action.key] = 0;
  for (int a = 0; a < kActionCount; ++a) {
    key_map[settings.keys[a]] = static_cast<uint8_t>(ACTIONS[a].game_key);
  }
}

void ButtonBitsOf(const Settings& settings, int button_bits[SDL_CONTROLLER_BUTTON_MAX]) {
  for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) button_bits[button] = 0;
  // Set before the actions' buttons, so that an action the player put on X takes it over.
  button_bits[SDL_CONTROLLER_BUTTON_X] = PAD_BUTTON_3;  // the west face button jumps too
  for (int a = 0; a < kActionCount; ++a) button_bits[settings.buttons[a]] = ACTIONS[a].pad_bit;
}

// SDL's name is used only if looking it up gives the same key back; otherwise the number is
// written, as in "scancode 200", so that KeyFromName finds the very key that was saved.
std::string KeyName(SDL_Scancode key) {
  const char* name = SDL_GetScancodeName(key);
  if (name[0] != '\0' && SDL_GetScancodeFromName(name) == key) return name;
  return std::string(kScancodeName) + std::to_string(static_cast<int>(key));
}

SDL_Scancode KeyFromName(const std::string& name) {
  // One to three digits may follow the prefix, so the number cannot overflow: "scancode 57" gives
  // 5, then 57. With more digits the whole text is looked up as an SDL name.
  if (name.size() > kScancodeName.size() && name.size() <= kScancodeName.size() + 3 &&
      SDL_strncasecmp(name.c_str(), kScancodeName.data(), kScancodeName.size()) == 0) {
    int number = 0;
    for (size_t i = kScancodeName.size(); i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') return SDL_SCANCODE_UNKNOWN;
      number = number * 10 + (name[i] - '0');
    }
    if (number <= 0 || number >= SDL_NUM_SCANCODES) return SDL_SCANCODE_UNKNOWN;
    return static_cast<SDL_Scancode>(number);
  }
  return SDL_GetScancodeFromName(name.c_str());
}

// For showing, not for saving: SDL's name is taken even where KeyName would write a number. At
// most 15 letters fit, fewer in a smaller buffer, and with `size` 0 nothing is written.
void KeyLabel(SDL_Scancode key, char* label, size_t size) {
  const char* sdl_name = SDL_GetScancodeName(key);
  // Must outlive the loop below, as `name` may point into it.
  const std::string own = sdl_name[0] != '\0' ? std::string() : KeyName(key);
  const char* name = sdl_name[0] != '\0' ? sdl_name : own.c_str();
  size_t i = 0;
  for (; name[i] && i + 1 < size && i < 15; ++i) {
    label[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  }
  if (size > 0) label[i] = '\0';
}

// The text depends on the pad in use, so it can change while the settings do not; the file has
// SDL's own button names instead.
const char* ButtonLabel(SDL_GameControllerButton button) {
  return ButtonName(button, PadStyleInUse(),
                    SDL_GetHintBoolean(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, SDL_TRUE));
}

// Must stay readable by ReadSettings: the version comes before the first section, and each name is
// one that ReadLine knows.
std::string SettingsText(const Settings& settings) {
  std::ostringstream text;
  text << "# Rungs: the player's settings (see docs/settings.md).\n"
       << "version = " << kFileVersion << "\n\n[sound]\n"
       << "music = " << settings.music_volume << "\n"
       << "effects = " << settings.effects_volume << "\n\n[keys]\n";
  for (int a = 0; a < kActionCount; ++a) {
    text << ACTIONS[a].saved << " = " << KeyName(settings.keys[a]) << "\n";
  }
  text << "\n[pad]\n";
  for (int a = 0; a < kActionCount; ++a) {
    text << ACTIONS[a].saved << " = " << SDL_GameControllerGetStringForButton(settings.buttons[a])
         << "\n";
  }
  text << "\n[window]\nwhole_scale = " << (settings.whole_scale ? "on" : "off") << "\n";
  text << "\n[ghost]\nshown = " << (settings.ghost_shown ? "on" : "off") << "\n";
  text << "\n[board]\nname = " << settings.board_name << "\n";
  return text.str();
}

// All or nothing: the lines go into `read`, and *settings is written only once everything has
// passed. A setting the file leaves out keeps its default, and of two lines for the same one the
// later counts.
bool ReadSettings(const std::string& text, Settings* settings, std::string* reason) {
  Settings read = DefaultSettings();
  std::istringstream lines(text.starts_with("\xEF\xBB\xBF") ? text.substr(3)
                                                            : text);  // as some
                                                                      // editors save
  std::string line, section;
  bool versioned = false;
  int number = 0;
  auto fail = [&](const std::string& why) {
    *reason = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[') {
      // A lone "[" fails here as well, so the line has at least two characters when the brackets
      // are cut off.
      if (line.back() != ']') return fail("a section's name ends with ]");
      section = Trim(line.substr(1, line.size() - 2));
      continue;
    }
    // Split at the first equals sign, so the value may be one itself: "jump = =" gives the key
    // named "=".
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return fail("not \"name = value\"");
    const std::string name = Trim(line.substr(0, equals));
    const std::string value = Trim(line.substr(equals + 1));
    // Compared as text, and only ahead of the sections: "01" is refused.
    if (section.empty() && name == "version") {
      if (value != std::to_string(kFileVersion)) return fail("version " + value + " is not known");
      versioned = true;
      continue;
    }
    if (!versioned) return fail("the version line comes first");
    const std::string why = ReadLine(section, name, value, &read);
    if (!why.empty()) return fail(why);
  }
  if (!versioned) {
    // By now `number` is the last line's; the reason should point to the top, where the version
    // belongs.
    number = 1;
    return fail("no version line");
  }
  // Done after the last line, because two actions may have swapped keys: checked line by line, the
  // first would clash with the other's default. A default left in place counts too, so a file that
  // moves one action onto another's default key must also move the other.
  for (int a = 0; a < kActionCount; ++a) {
    for (int b = 0; b < a; ++b) {
      if (read.keys[a] == read.keys[b]) {
        *reason = std::string("the ") + ACTIONS[a].saved + " and " + ACTIONS[b].saved +
                  " keys are the same";
        return false;
      }
      if (read.buttons[a] == read.buttons[b]) {
        *reason = std::string("the ") + ACTIONS[a].saved + " and " + ACTIONS[b].saved +
                  " buttons are the same";
        return false;
      }
    }
  }
  *settings = read;
  return true;
}

void LoadSettings() {
  // A save still running reads the path and the text that the next line wipes.
  WaitForSave();
  state = {};
  // Taken before UseSettings, at the end, puts the saved switch into the same field.
  state.scale_asked = platform.config.integer_scale;
  const std::string folder = SettingsFolder(&state.reason);
  if (!folder.empty()) state.path = Utf8FromPath(PathFromUtf8(folder) / kFileName);
  Settings loaded = DefaultSettings();
  if (!state.path.empty()) {
    std::vector<unsigned char> bytes;
    std::string reason;
    // Stays true for a file refused or too large. A missing or unreadable one is not called
    // damaged and is left where it is.
    bool damaged = true;
    // Only a regular file is read, and no more of it than any settings take.
    switch (ReadKeptFile(state.path.c_str(), kMaxFileBytes, &bytes, &reason)) {
      case KeptRead::kMissing:
        damaged = false;
        break;
      case KeptRead::kUnreadable:
        std::fprintf(stderr, "rungs: cannot read %s: %s; the default settings are used\n",
                     state.path.c_str(), reason.c_str());
        damaged = false;
        break;
      case KeptRead::kRefused:
        break;
      case KeptRead::kTooLarge:
        reason = "far too large for settings";
        break;
      case KeptRead::kRead:
        damaged = !ReadSettings(std::string(bytes.begin(), bytes.end()), &loaded, &reason);
        if (damaged) loaded = DefaultSettings();
        break;
    }
    if (damaged) {
      // Moved away, the player's file is out of the next save's path and can still be mended by
      // hand. If the renaming fails, the error is only told, and the defaults are used all the
      // same.
      const std::string aside = state.path + ".bad-" + TimeStamp();
      std::error_code error;
      std::filesystem::rename(PathFromUtf8(state.path), PathFromUtf8(aside), error);
      std::fprintf(
          stderr, "rungs: %s is damaged (%s): %s; the default settings are used\n",
          state.path.c_str(), reason.c_str(),
          error ? ("it stays, " + error.message()).c_str() : ("set aside as " + aside).c_str());
    }
  }
  UseSettings(loaded);
}

// Refers to the settings in use, which UseSettings and LoadSettings change under the caller: take
// a copy to edit.
const Settings& CurrentSettings() {
  return state.settings;
}

// Puts the settings to work without writing them; that takes SaveSettings.
void UseSettings(const Settings& settings) {
  state.settings = settings;
  UseInputSettings(settings);
  SetSoundVolumes(settings.music_volume, settings.effects_volume);
  // With --integer-scale and the switch off, the run has whole factors while `state.settings`, and
  // so the file, still says off.
  platform.config.integer_scale = settings.whole_scale || state.scale_asked;
  UseWholeScale(platform.config.integer_scale);  // the page scales its canvas by it
}

std::string SavedBoardName() {
  return state.settings.board_name;
}

void SaveSettings() {
  if (state.path.empty()) {
    std::fprintf(stderr, "rungs: cannot save the settings: %s\n", state.reason.c_str());
    return;
  }
  // Before `saving` is replaced, as an earlier job may still be writing from it. The new text is
  // complete before its job starts.
  WaitForSave();
  state.saving = SettingsText(state.settings);
  state.save_ticket = StartBehind(Save, &state);
  state.save_started = true;
}

// Without the wait, the program could end while the last save is still being written.
void EndSettings() {
  WaitForSave();
}
