// SDL_mixer on Linux, loaded (dlopen) behind the window's opening
// (LoadMixerLibrary) or when the sound device is first opened: a run
// without sound (headless, the checker's tools) never loads it nor
// the libraries it brings for music the game does not play (MIDI with its
// GLib, tracker modules, Opus), some 2 MB of a headless run's memory. The
// program is not linked with the library: the calls the game makes are
// defined here under the library's own names and go to the loaded library.
// Before it is loaded they act as the library does with no device open; a
// missing library is a device that cannot be opened, told as such.
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace {

struct Mixer {
  int (*Init)(int flags);
  void (*Quit)();
  int (*OpenAudio)(int frequency, Uint16 format, int channels, int chunksize);
  int (*OpenAudioDevice)(int frequency, Uint16 format, int channels, int chunksize,
                         const char* device, int allowed_changes);
  void (*CloseAudio)();
  int (*QuerySpec)(int* frequency, Uint16* format, int* channels);
  int (*AllocateChannels)(int numchans);
  Mix_Chunk* (*LoadWAV_RW)(SDL_RWops* src, int freesrc);
  void (*FreeChunk)(Mix_Chunk* chunk);
  int (*PlayChannel)(int channel, Mix_Chunk* chunk, int loops);
  int (*HaltChannel)(int channel);
  int (*Playing)(int channel);
  int (*Volume)(int channel, int volume);
  int (*MasterVolume)(int volume);
  void (*Pause)(int channel);
  void (*Resume)(int channel);
};

template <typename Call>
bool Find(void* handle, const char* name, Call* call) {
  *call = reinterpret_cast<Call>(dlsym(handle, name));
  return *call != nullptr;
}

// The library's calls, found once.
struct Library {
  std::once_flag once;
  Mixer calls{};
  std::atomic<bool> loaded = false;  // set once, after `calls` is filled
  const char* failure = "";
};
Library library;

void Load() {
  // Kept loaded to the program's end: its sound thread may still be winding down.
  void* handle = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    library.failure = "SDL_mixer is not installed (libsdl2-mixer-2.0-0)";
    return;
  }
  Mixer& m = library.calls;
  const bool found =
      Find(handle, "Mix_Init", &m.Init) && Find(handle, "Mix_Quit", &m.Quit) &&
      Find(handle, "Mix_OpenAudio", &m.OpenAudio) &&
      Find(handle, "Mix_OpenAudioDevice", &m.OpenAudioDevice) &&
      Find(handle, "Mix_CloseAudio", &m.CloseAudio) &&
      Find(handle, "Mix_QuerySpec", &m.QuerySpec) &&
      Find(handle, "Mix_AllocateChannels", &m.AllocateChannels) &&
      Find(handle, "Mix_LoadWAV_RW", &m.LoadWAV_RW) &&
      Find(handle, "Mix_FreeChunk", &m.FreeChunk) &&
      Find(handle, "Mix_PlayChannel", &m.PlayChannel) &&
      Find(handle, "Mix_HaltChannel", &m.HaltChannel) && Find(handle, "Mix_Playing", &m.Playing) &&
      Find(handle, "Mix_Volume", &m.Volume) && Find(handle, "Mix_MasterVolume", &m.MasterVolume) &&
      Find(handle, "Mix_Pause", &m.Pause) && Find(handle, "Mix_Resume", &m.Resume);
  if (!found) library.failure = "the installed SDL_mixer lacks a call";
  library.loaded = found;
}

// The library, loaded on the first call that opens something; null, with
// SDL's error set, when it cannot be had.
const Mixer* Loading() {
  std::call_once(library.once, Load);
  if (!library.loaded) SDL_SetError("%s", library.failure);
  return library.loaded ? &library.calls : nullptr;
}

// The library if a call has loaded it; null before.
const Mixer* Loaded() {
  if (!library.loaded) return nullptr;  // nothing was opened: the calls have nothing to act on
  return &library.calls;
}

}  // namespace

void LoadMixerLibrary() {
  std::call_once(library.once, Load);
}

int Mix_Init(int flags) {
  const Mixer* m = Loading();
  return m ? m->Init(flags) : 0;
}

void Mix_Quit() {
  if (const Mixer* m = Loaded()) m->Quit();
}

int Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize) {
  const Mixer* m = Loading();
  return m ? m->OpenAudio(frequency, format, channels, chunksize) : -1;
}

int Mix_OpenAudioDevice(int frequency, Uint16 format, int channels, int chunksize,
                        const char* device, int allowed_changes) {
  const Mixer* m = Loading();
  return m ? m->OpenAudioDevice(frequency, format, channels, chunksize, device, allowed_changes)
           : -1;
}

void Mix_CloseAudio() {
  if (const Mixer* m = Loaded()) m->CloseAudio();
}

int Mix_QuerySpec(int* frequency, Uint16* format, int* channels) {
  const Mixer* m = Loaded();
  return m ? m->QuerySpec(frequency, format, channels) : 0;
}

int Mix_AllocateChannels(int numchans) {
  const Mixer* m = Loaded();
  return m ? m->AllocateChannels(numchans) : 0;
}

Mix_Chunk* Mix_LoadWAV_RW(SDL_RWops* src, int freesrc) {
  if (const Mixer* m = Loaded()) return m->LoadWAV_RW(src, freesrc);
  SDL_SetError("Audio device hasn't been opened");
  if (freesrc && src) SDL_RWclose(src);
  return nullptr;
}

void Mix_FreeChunk(Mix_Chunk* chunk) {
  if (const Mixer* m = Loaded()) m->FreeChunk(chunk);
}

int Mix_PlayChannel(int channel, Mix_Chunk* chunk, int loops) {
  const Mixer* m = Loaded();
  return m ? m->PlayChannel(channel, chunk, loops) : -1;
}

int Mix_HaltChannel(int channel) {
  const Mixer* m = Loaded();
  return m ? m->HaltChannel(channel) : 0;
}

int Mix_Playing(int channel) {
  const Mixer* m = Loaded();
  return m ? m->Playing(channel) : 0;
}

int Mix_Volume(int channel, int volume) {
  const Mixer* m = Loaded();
  return m ? m->Volume(channel, volume) : 0;
}

int Mix_MasterVolume(int volume) {
  const Mixer* m = Loaded();
  return m ? m->MasterVolume(volume) : 0;
}

void Mix_Pause(int channel) {
  if (const Mixer* m = Loaded()) m->Pause(channel);
}

void Mix_Resume(int channel) {
  if (const Mixer* m = Loaded()) m->Resume(channel);
}
