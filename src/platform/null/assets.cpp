// Pictures, fonts and sounds that are never read: each keeps the path or size
// the game gave it, so that the logged calls name it as the trace lists it.
// The handles are numbered as the SDL backend numbers them (handles.h).

#include <cstdio>
#include <deque>
#include <string>

#include "platform/common/call_log.h"
#include "platform/common/handles.h"
#include "platform/null/null_state.h"

namespace {

// A deque keeps each path where it is while more load: the call log points
// at them.
struct Loaded {
  std::deque<std::string> images;  // paths
  std::deque<std::string> sounds;  // paths
  std::deque<int> font_sizes;
};
Loaded loaded;

// The entry of `handle` in `list`, or null for a handle never given out.
template <class T>
const T* Find(const std::deque<T>& list, int first_handle, int handle) {
  const long index = static_cast<long>(handle) - first_handle;
  if (index < 0 || index >= static_cast<long>(list.size())) return nullptr;
  return &list[index];
}

const char* PathOf(const std::deque<std::string>& list, int first_handle, int handle) {
  const std::string* path = Find(list, first_handle, handle);
  return path ? path->c_str() : "";
}

void ComplainNotStarted(const char* what) {
  std::fprintf(stderr, "rungs: cannot %s: the platform is not started\n", what);
}

}  // namespace

void ForgetAssets() {
  loaded = {};
}

int LoadImageFile(const char* path) {
  const int handle = FIRST_IMAGE_HANDLE + static_cast<int>(loaded.images.size());
  loaded.images.emplace_back(path);
  if (!null_platform.running) ComplainNotStarted((std::string("load ") + path).c_str());
  return handle;
}

int LoadSoundFile(const char* path) {
  if (loaded.sounds.size() == MAX_SOUNDS) {
    std::fprintf(stderr, "rungs: cannot load %s: too many sounds\n", path);
    return -1;
  }
  const int handle = FIRST_SOUND_HANDLE + static_cast<int>(loaded.sounds.size());
  loaded.sounds.emplace_back(path);
  return handle;
}

int CreateFontToHandle(const char* face, int size) {
  const int handle = FIRST_FONT_HANDLE + static_cast<int>(loaded.font_sizes.size());
  loaded.font_sizes.push_back(size);
  if (!null_platform.running) {
    ComplainNotStarted((std::string("make the font ") + face + " " + std::to_string(size)).c_str());
  }
  return handle;
}

// Every drawing call is logged and draws nothing: -1, as for a picture that
// could not be drawn.
int DrawImage(int x, int y, int image, int transparent) {
  LogCall({CallKind::Image, PathOf(loaded.images, FIRST_IMAGE_HANDLE, image), x, y, transparent,
           1.0, 0.0, 0, 0, image, 0});
  return -1;
}

int DrawRotatedImage(int cx, int cy, double scale, double angle, int image) {
  LogCall({CallKind::Rotated, PathOf(loaded.images, FIRST_IMAGE_HANDLE, image), cx, cy, 1, scale,
           angle, 0, 0, image, 0});
  return -1;
}

int DrawTextWithFont(int x, int y, const char* text, unsigned color, int font) {
  const int* size = Find(loaded.font_sizes, FIRST_FONT_HANDLE, font);
  LogText(text ? text : "", x, y, size ? *size : 0, font, color);
  return -1;
}

int StartSound(int sound, int mode) {
  LogCall({CallKind::SoundStart, PathOf(loaded.sounds, FIRST_SOUND_HANDLE, sound), 0, 0, 0, 0.0,
           0.0, 0, mode, sound, 0});
  return -1;
}

int StopSound(int sound) {
  LogCall({CallKind::SoundStop, PathOf(loaded.sounds, FIRST_SOUND_HANDLE, sound), 0, 0, 0, 0.0, 0.0,
           0, 0, sound, 0});
  return -1;
}
