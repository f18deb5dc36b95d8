// Sound files decoded whole into the sound device's own format, ready for
// the mixer to play as they are.
//
// Ogg Vorbis files (the tunes) are decoded here with libvorbisfile, on any
// thread, without the mixer's lock: the device plays on while a tune
// decodes, and the game can start a sound meanwhile. A long tune decodes in
// pieces side by side (RunSideBySide), each from its own exact place in the
// file, into the samples one reader would give. Other files (the short
// MP3 effects) go through SDL_mixer's loader, which holds the device for the
// moment it takes them.
#pragma once

#include <SDL_mixer.h>

#include <atomic>
#include <cstddef>
#include <string>

// Loads SDL_mixer where the program is not linked with it (on Linux, with
// the libraries it brings: sdl/mixer_on_demand.cpp); nothing elsewhere. Any
// thread may call it, at any time: it makes no call of SDL's.
void LoadMixerLibrary();

// The sound in `data`, decoded; Mix_FreeChunk frees it. Null, with the reason,
// when the file cannot be decoded, and as soon as `stop` is set. A tune
// decodes in `pieces` at most (0: as many as the system's cores pay,
// SideBySidePieces). The sound device must be open by the time the sound
// needs its format: `device_open`, if given, is called then and waits for
// it (false: there is none, and nothing is decoded); a tune is decoded
// before.
Mix_Chunk* DecodeSoundFile(const unsigned char* data, size_t size, const std::atomic<bool>& stop,
                           std::string* reason, int pieces = 0, bool (*device_open)() = nullptr);
