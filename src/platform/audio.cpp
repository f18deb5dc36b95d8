// Sounds: each decoded into memory once, played on mixer channels of its own
// (three per sound, so up to three playbacks overlap). Without an audio
// device the game runs silently.

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "platform/call_log.h"
#include "platform/data_root.h"
#include "platform/platform_state.h"
#include "platform/sound_channels.h"
#include "platform/system.h"

namespace {

// Gives each sound file an integer handle and resolves that handle to an entry of one deque on
// later calls. InitAudio has to open the device before LoadSoundFile can decode; a sound loaded
// without it keeps only its path, so starting it is logged and returns -1. SoundChannels chooses
// the channel for a playback, and the mixer's channel count follows its count. EndAudio clears
// this shared state, so earlier handles no longer stand for their sounds. InspectSoundFile uses no
// handle: it measures a file on the open device or on a temporary one.
struct Sound {
  std::string path;  // as the game gave it; kept for the trace
  Mix_Chunk* chunk;
  int index;  // in `channels`; -1 when not decoded
};

constexpr int kFirstSoundHandle = 0x20000;
// A deque grows at its end without moving its entries, which keeps the path pointers held by the
// call log valid until EndAudio clears it.
std::deque<Sound> sounds;
SoundChannels channels;
bool audio_open = false;
bool muted = false;  // M: every sound goes on, silently

// The handle less the first number is the index: 0x20002 means entry 2, and gives null when only
// two sounds exist.
Sound* FindSound(int handle) {
  const long index = static_cast<long>(handle) - kFirstSoundHandle;
  if (index < 0 || index >= static_cast<long>(sounds.size())) return nullptr;
  return &sounds[index];
}

// A paused channel still counts as playing here, because Mix_Playing ignores pauses.
bool ChannelPlaying(int channel) {
  return Mix_Playing(channel) != 0;
}

// Reads sample `i` of a decoded buffer as -1..1.
double Sample(const Uint8* data, SDL_AudioFormat format, size_t i) {
  switch (format) {
    case AUDIO_F32SYS: {
      float value;
      std::memcpy(&value, data + i * 4, 4);
      return value;
    }
    case AUDIO_S32SYS: {
      Sint32 value;
      std::memcpy(&value, data + i * 4, 4);
      return value / 2147483648.0;
    }
    // Only 16-bit samples reach this case, since Measure turns other formats away; -16384 becomes
    // -0.5.
    default: {
      Sint16 value;
      std::memcpy(&value, data + i * 2, 2);
      return value / 32768.0;
    }
  }
}

bool Measure(const Mix_Chunk& chunk, SoundFileInfo* info) {
  int frequency = 0, channel_count = 0;
  Uint16 format = 0;
  if (!Mix_QuerySpec(&frequency, &format, &channel_count) || channel_count <= 0) return false;
  if (format != AUDIO_F32SYS && format != AUDIO_S32SYS && format != AUDIO_S16SYS) return false;
  // alen counts bytes: 352800 bytes of stereo floats are 88200 samples, or 44100 frames, which
  // last one second at 44100 Hz.
  const size_t samples = chunk.alen / (SDL_AUDIO_BITSIZE(format) / 8);
  const size_t frames = samples / channel_count;
  double peak = 0, sum_squares = 0, edge_jump = 0;
  for (size_t i = 0; i < frames * channel_count; ++i) {
    const double value = Sample(chunk.abuf, format, i);
    peak = std::fmax(peak, std::fabs(value));
    sum_squares += value * value;
  }
  if (frames > 0) {
    for (int c = 0; c < channel_count; ++c) {
      const double first = Sample(chunk.abuf, format, c);
      // For each channel, the step from the last frame back to the first, as a loop would play it:
      // 0.3 to -0.1 gives 0.4.
      const double last = Sample(chunk.abuf, format, (frames - 1) * channel_count + c);
      edge_jump = std::fmax(edge_jump, std::fabs(last - first));
    }
  }
  info->seconds = static_cast<double>(frames) / frequency;
  info->peak = peak;
  info->rms = frames > 0 ? std::sqrt(sum_squares / (frames * channel_count)) : 0;
  info->edge_jump = edge_jump;
  return true;
}

// Opens the sound device; "" or the reason it cannot be opened.
std::string OpenAudioDevice() {
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    // Copied first, because shutting the subsystem down may replace SDL's error text.
    std::string reason = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return reason;
  }
  return "";
}

}  // namespace

void InitAudio() {
  if (platform.config.headless) return;
  Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
  const std::string failure = OpenAudioDevice();
  if (!failure.empty()) {
    std::fprintf(stderr, "rungs: no sound: %s\n", failure.c_str());
    return;
  }
  Mix_AllocateChannels(0);  // each sound adds its own as it loads
  // ToggleMute also works before a device is open, so its setting is applied here.
  Mix_MasterVolume(muted ? 0 : MIX_MAX_VOLUME);
  audio_open = true;
}

void EndAudio() {
  if (audio_open) Mix_HaltChannel(-1);
  // Chunks are freed only after the channels playing them are halted; the null chunk of a sound
  // that was not decoded is ignored.
  for (Sound& sound : sounds) Mix_FreeChunk(sound.chunk);
  sounds.clear();
  channels = SoundChannels();
  muted = false;
  if (audio_open) {
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_open = false;
  }
  // Outside the check, because InitAudio calls Mix_Init before it knows whether the device opens.
  Mix_Quit();
}

int LoadSoundFile(const char* path) {
  const int handle = kFirstSoundHandle + static_cast<int>(sounds.size());
  Sound& sound = sounds.emplace_back(Sound{path, nullptr, -1});
  if (!audio_open) return handle;  // silent: the path is all a trace needs
  const std::string file = DataPath(path);
  SDL_RWops* source = SDL_RWFromFile(file.c_str(), "rb");
  // The 1 makes the mixer close `source`, even when decoding fails.
  sound.chunk = source ? Mix_LoadWAV_RW(source, 1) : nullptr;
  if (!sound.chunk) {
    std::fprintf(stderr, "rungs: cannot load %s: %s\n", path, Mix_GetError());
    return handle;
  }
  sound.index = channels.AddSound();
  Mix_AllocateChannels(channels.ChannelCount());
  return handle;
}

int StartSound(int handle, int mode) {
  const Sound* sound = FindSound(handle);
  // Logged before the checks, so the trace has the call with or without a device.
  LogCall({CallKind::SoundStart, sound ? sound->path.c_str() : "", 0, 0, 0, 0.0, 0.0, 0, mode});
  if (!sound || !sound->chunk) return -1;
  const int channel = channels.PickChannel(sound->index, ChannelPlaying);
  Mix_PlayChannel(channel, sound->chunk, mode == PLAY_LOOP ? -1 : 0);
  return 0;
}

int StopSound(int handle) {
  const Sound* sound = FindSound(handle);
  LogCall({CallKind::SoundStop, sound ? sound->path.c_str() : "", 0, 0, 0, 0.0, 0.0, 0, 0});
  if (!sound || !sound->chunk) return -1;
  const int first = SoundChannels::FirstChannel(sound->index);
  for (int c = first; c < first + SOUND_BUFFERS; ++c) Mix_HaltChannel(c);
  return 0;
}

void PauseSounds(bool paused) {
  if (!audio_open) return;
  if (paused) {
    Mix_Pause(-1);
  } else {
    Mix_Resume(-1);
  }
}

bool ToggleMute() {
  muted = !muted;
  if (audio_open) Mix_MasterVolume(muted ? 0 : MIX_MAX_VOLUME);
  return muted;
}

int PlayingBuffers(int handle) {
  const Sound* sound = FindSound(handle);
  if (!sound || !sound->chunk) return 0;
  const int first = SoundChannels::FirstChannel(sound->index);
  int playing = 0;
  for (int c = first; c < first + SOUND_BUFFERS; ++c) playing += ChannelPlaying(c);
  return playing;
}

int InspectSoundFile(const char* path, SoundFileInfo* info) {
  // SDL_mixer decodes into the format of an open device. Without the game's
  // own, a silent one is opened for the while, with float samples.
  const bool own_device = !audio_open;
  if (own_device) {
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const bool opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // Reset at once so that a later InitAudio does not pick the dummy driver.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!opened) return -1;
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    // The final 0 allows no change of format, so Measure gets the float samples it accepts.
    if (Mix_OpenAudioDevice(44100, AUDIO_F32SYS, 2, 1024, nullptr, 0) != 0) {
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return -1;
    }
  }
  // The path is used as given, without the DataPath step of LoadSoundFile.
  SDL_RWops* source = SDL_RWFromFile(path, "rb");
  Mix_Chunk* chunk = source ? Mix_LoadWAV_RW(source, 1) : nullptr;
  const bool measured = chunk && Measure(*chunk, info);
  Mix_FreeChunk(chunk);
  if (own_device) {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  return measured ? 0 : -1;
}
