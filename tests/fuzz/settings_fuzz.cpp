// Fuzz target for settings.ini: any bytes are read as the settings; settings
// that read are written and read back to the same settings and the same
// text. Then the bytes are taken as keys and buttons the settings box gives
// the actions, and every settings made so are written so that they read
// back. Built with clang's libFuzzer (tools/run-fuzz).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/sdl/settings.h"

namespace {

void ExpectReadsBack(const Settings& settings) {
  const std::string text = SettingsText(settings);
  Settings again;
  std::string reason;
  if (!ReadSettings(text, &again, &reason)) std::abort();
  if (!(again == settings)) std::abort();
  if (SettingsText(again) != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Settings settings = DefaultSettings();
  std::string reason;
  if (ReadSettings(text, &settings, &reason)) {
    ExpectReadsBack(settings);
  } else {
    if (reason.empty()) std::abort();                    // a fault is always said
    if (!(settings == DefaultSettings())) std::abort();  // left as it was
  }

  // Keys and buttons given as the settings box gives them, 3 bytes each (the
  // first 16: reading names back is slow, and more add nothing).
  for (size_t at = 0; at + 3 <= size && at < 3 * 16; at += 3) {
    const int action = data[at] % kActionCount;
    const auto key = static_cast<SDL_Scancode>((data[at + 1] | (data[at] & 0x80) << 1) % 512);
    const auto button = static_cast<SDL_GameControllerButton>(
        static_cast<int>(data[at + 2] % (SDL_CONTROLLER_BUTTON_MAX + 1)) - 1);
    if (CanGiveKey(settings, action, key)) GiveKey(&settings, action, key);
    if (CanGiveButton(settings, action, button)) GiveButton(&settings, action, button);
    settings.music_volume = data[at + 2] % (kMaxVolume + 1);
    settings.whole_scale = data[at + 1] & 1;
    ExpectReadsBack(settings);
  }
  return 0;
}
