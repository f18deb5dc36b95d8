// Sounds: each decoded into memory once, played on mixer channels of its own
// (three per sound, so up to three playbacks overlap). Without an audio
// device the game runs silently.
//
// The files are opened at start-up (in a window, before the sound device
// is: PrepareAudio) and read and decoded behind the game (SoundQueue,
// beside the loader's letters), one after the other in the order loaded, so
// the first frame need not wait for all of them: a sound the game starts
// waits there for its decode (and the decodes before it); a tune decodes in
// pieces side by side. The tunes decode without holding the mixer (sound_decoder.h),
// so the device plays on and the game starts sounds meanwhile.
// All the game's sounds are mono, and so is the device: no decoded sound
// holds two copies of its samples.

#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/common/call_log.h"
#include "platform/common/files.h"
#include "platform/common/handles.h"
#include "platform/sdl/audio_probe.h"
#include "platform/sdl/data_root.h"
#include "platform/sdl/loader.h"
#include "platform/sdl/platform_state.h"
#include "platform/sdl/settings.h"
#include "platform/sdl/sound_channels.h"
#include "platform/sdl/sound_decoder.h"
#include "platform/sdl/system.h"

namespace {

struct Sound {
  std::string path;             // as the game gave it; kept for the trace
  std::FILE* opened = nullptr;  // the file, opened at load, until the decoding job reads it
  std::vector<Uint8> file;      // the file's bytes, until decoded (the decoder's until then)
  Mix_Chunk* chunk = nullptr;
  int index = -1;        // in `channels`; -1 when the file could not be read
  Ticket decoded = 0;    // the job that decodes it (SoundQueue)
  bool looping = false;  // the game started it as a tune and has not stopped it
};

// Whether the sound device opened, told to the decoding jobs: sounds may be
// asked for before the window opens, and the device with it.
struct DeviceGate {
  std::mutex mutex;
  std::condition_variable told;
  bool known = false;  // the device was tried (or the platform ends)
  bool open = false;
};

struct AudioState {
  std::array<Sound, MAX_SOUNDS> sounds;
  int sound_count = 0;
  SoundChannels channels;
  bool open = false;
  bool muted = false;         // M: every sound goes on, silently
  bool frames_muted = false;  // MuteFrames: sounds are logged, not played
  // The volumes, in the mixer's units, and which channels play music.
  int music_volume = MIX_MAX_VOLUME;
  int effects_volume = MIX_MAX_VOLUME;
  std::array<bool, MAX_SOUNDS* SOUND_BUFFERS> music_channel = {};
  // In a window: the mixer's library loaded behind the window's opening (on
  // Linux, with the libraries it brings), the sound queue's first job; the
  // device, tried when the window opens.
  Ticket mixer_ready = 0;
  bool device_pending = false;  // not yet tried
  std::unique_ptr<DeviceGate> device;
};
AudioState audio;

Sound* FindSound(int handle) {
  const long index = static_cast<long>(handle) - FIRST_SOUND_HANDLE;
  if (index < 0 || index >= audio.sound_count) return nullptr;
  return &audio.sounds[index];
}

// Reads the rest of `file` into `bytes`, in one block of the file's size,
// and closes it; false, with the reason, when it cannot be read.
bool ReadAndClose(std::FILE* file, std::vector<Uint8>* bytes, std::string* reason) {
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  bool read = size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
  if (read) {
    bytes->resize(static_cast<size_t>(size));
    read = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
  }
  if (!read) *reason = ErrorText(errno);
  std::fclose(file);
  return read;
}

// On a decoding job's thread: waits until the device was tried; whether it
// is open.
bool AwaitDevice() {
  DeviceGate& gate = *audio.device;
  std::unique_lock<std::mutex> lock(gate.mutex);
  gate.told.wait(lock, [&] { return gate.known; });
  return gate.open;
}

// Tells the decoding jobs whether the device is open.
void TellDevice(bool open) {
  if (!audio.device) return;
  std::lock_guard<std::mutex> lock(audio.device->mutex);
  audio.device->known = true;
  audio.device->open = open;
  audio.device->told.notify_all();
}

// The decoding job: reads the sound's file (opened at load, off the game's
// thread, where the reading's memory traffic does not hold up the window's
// opening), decodes it (a tune before the device is open, into the device's
// format once it is) and lets the file's bytes go.
void Decode(void* context, const std::atomic<bool>& stopping) {
  Sound& sound = *static_cast<Sound*>(context);
  std::string reason;
  std::FILE* file = sound.opened;
  sound.opened = nullptr;
  if (ReadAndClose(file, &sound.file, &reason)) {
    sound.chunk =
        DecodeSoundFile(sound.file.data(), sound.file.size(), stopping, &reason, 0, AwaitDevice);
  }
  if (!sound.chunk && !stopping && AwaitDevice()) {  // without a device there is nothing to tell
    std::fprintf(stderr, "rungs: cannot load %s: %s\n", sound.path.c_str(), reason.c_str());
  }
  std::vector<Uint8>().swap(sound.file);
}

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
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 1, 1024) != 0) {
    std::string reason = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return reason;
  }
  return "";
}

}  // namespace

void PrepareAudio() {
  audio = {};
  if (platform.config.headless) return;
  audio.device_pending = true;
  audio.device = std::make_unique<DeviceGate>();
  // Only the library's loading: SDL's hints, which the window's opening
  // changes, are not safe to read meanwhile.
  audio.mixer_ready =
      SoundQueue().Add([](void*, const std::atomic<bool>&) { LoadMixerLibrary(); }, nullptr);
}

void InitAudio() {
  if (!audio.device_pending) return;
  audio.device_pending = false;
  SoundQueue().WaitFor(audio.mixer_ready);
  Mix_Init(MIX_INIT_MP3);  // Ogg Vorbis is decoded here (sound_decoder.h)
  const std::string failure = OpenAudioDevice();
  if (!failure.empty()) {
    std::fprintf(stderr, "rungs: no sound: %s\n", failure.c_str());
    // The sounds asked for so far play nothing, as those asked for later.
    for (int i = 0; i < audio.sound_count; ++i) audio.sounds[i].index = -1;
    audio.channels = {};
    TellDevice(false);
    return;
  }
  // Each sound has its own channels: those asked for so far, and each one
  // asked for later as it loads.
  Mix_AllocateChannels(audio.channels.ChannelCount());
  Mix_MasterVolume(MIX_MAX_VOLUME);
  audio.open = true;
  TellDevice(true);
}

void EndAudio() {
  TellDevice(audio.open);  // a job waiting for the device goes on
  SoundQueue().Stop();     // a decode under way gives up
  for (int i = 0; i < audio.sound_count; ++i) {
    if (audio.sounds[i].opened) std::fclose(audio.sounds[i].opened);  // its job was dropped
  }
  if (audio.open) Mix_HaltChannel(-1);
  for (int i = 0; i < audio.sound_count; ++i) Mix_FreeChunk(audio.sounds[i].chunk);
  if (audio.open) {
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  Mix_Quit();
  audio = {};
}

int LoadSoundFile(const char* path) {
  if (audio.sound_count == MAX_SOUNDS) {
    std::fprintf(stderr, "rungs: cannot load %s: too many sounds\n", path);
    return -1;
  }
  const int handle = FIRST_SOUND_HANDLE + audio.sound_count;
  Sound& sound = audio.sounds[audio.sound_count++];  // silent or not: the path is all a trace needs
  sound.path = path;
  if (!audio.open && !audio.device_pending) return handle;
  std::string reason;
  sound.opened = OpenFile(DataPath(path).c_str(), "rb", &reason);
  if (!sound.opened) {
    std::fprintf(stderr, "rungs: cannot load %s: %s\n", path, reason.c_str());
    return handle;
  }
  sound.index = audio.channels.AddSound();
  if (audio.open) Mix_AllocateChannels(audio.channels.ChannelCount());
  sound.decoded = SoundQueue().Add(Decode, &sound);
  return handle;
}

namespace {

// Plays `sound` from its start on one of its buffers.
int Play(Sound& sound, int mode) {
  SoundQueue().WaitFor(sound.decoded);
  if (!sound.chunk) return -1;
  const int channel = audio.channels.PickChannel(sound.index, ChannelPlaying);
  const bool music = mode == PLAY_LOOP;
  audio.music_channel[channel] = music;
  Mix_Volume(channel, music ? audio.music_volume : audio.effects_volume);
  Mix_PlayChannel(channel, sound.chunk, mode == PLAY_LOOP ? -1 : 0);
  return 0;
}

}  // namespace

int StartSound(int handle, int mode) {
  Sound* sound = FindSound(handle);
  LogCall({CallKind::SoundStart, sound ? sound->path.c_str() : "", 0, 0, 0, 0.0, 0.0, 0, mode,
           handle, 0});
  if (!sound || sound->index < 0) return -1;
  sound->looping = mode == PLAY_LOOP;
  if (audio.frames_muted) return 0;
  return Play(*sound, mode);
}

int StopSound(int handle) {
  Sound* sound = FindSound(handle);
  LogCall(
      {CallKind::SoundStop, sound ? sound->path.c_str() : "", 0, 0, 0, 0.0, 0.0, 0, 0, handle, 0});
  if (!sound || sound->index < 0) return -1;
  sound->looping = false;
  const int first = SoundChannels::FirstChannel(sound->index);
  for (int c = first; c < first + SOUND_BUFFERS; ++c) Mix_HaltChannel(c);
  return 0;
}

void MuteFrames(bool muted) {
  if (muted == audio.frames_muted) return;
  audio.frames_muted = muted;
  if (!audio.open) return;
  if (muted) {
    Mix_HaltChannel(-1);
    return;
  }
  for (int i = 0; i < audio.sound_count; ++i) {
    Sound& sound = audio.sounds[i];
    if (sound.looping && sound.index >= 0) Play(sound, PLAY_LOOP);
  }
}

void StopAllSounds() {
  for (int i = 0; i < audio.sound_count; ++i) audio.sounds[i].looping = false;
  if (audio.open) Mix_HaltChannel(-1);
}

void PauseSounds(bool paused) {
  if (!audio.open) return;
  if (paused) {
    Mix_Pause(-1);
  } else {
    Mix_Resume(-1);
  }
}

bool ToggleMute() {
  audio.muted = !audio.muted;
  if (audio.open) Mix_MasterVolume(audio.muted ? 0 : MIX_MAX_VOLUME);
  return audio.muted;
}

bool SoundMuted() {
  return audio.muted;
}

void SetSoundVolumes(int music, int effects) {
  audio.music_volume = music * MIX_MAX_VOLUME / kMaxVolume;
  audio.effects_volume = effects * MIX_MAX_VOLUME / kMaxVolume;
  if (!audio.open) return;
  for (int c = 0; c < audio.channels.ChannelCount(); ++c) {
    Mix_Volume(c, audio.music_channel[c] ? audio.music_volume : audio.effects_volume);
  }
}

int ChannelVolume(int handle) {
  const Sound* sound = FindSound(handle);
  if (!sound || sound->index < 0) return -1;
  return Mix_Volume(SoundChannels::FirstChannel(sound->index), -1);
}

int PlayingBuffers(int handle) {
  const Sound* sound = FindSound(handle);
  if (!sound || sound->index < 0) return 0;
  const int first = SoundChannels::FirstChannel(sound->index);
  int playing = 0;
  for (int c = first; c < first + SOUND_BUFFERS; ++c) playing += ChannelPlaying(c);
  return playing;
}

int InspectSoundFile(const char* path, SoundFileInfo* info) {
  // SDL_mixer decodes into the format of an open device. Without the game's
  // own, a silent one is opened for the while, with float samples.
  const bool own_device = !audio.open;
  if (own_device) {
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const bool opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!opened) return -1;
    Mix_Init(MIX_INIT_MP3);  // Ogg Vorbis is decoded here (sound_decoder.h)
    if (Mix_OpenAudioDevice(44100, AUDIO_F32SYS, 2, 1024, nullptr, 0) != 0) {
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return -1;
    }
  }
  std::vector<Uint8> file;
  std::string reason;
  const std::atomic<bool> never = false;
  Mix_Chunk* chunk = ReadWholeFile(path, &file, &reason)
                         ? DecodeSoundFile(file.data(), file.size(), never, &reason)
                         : nullptr;
  const bool measured = chunk && Measure(*chunk, info);
  Mix_FreeChunk(chunk);
  if (own_device) {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  return measured ? 0 : -1;
}
