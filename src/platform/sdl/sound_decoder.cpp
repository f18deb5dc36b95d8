#include "platform/sdl/sound_decoder.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// libvorbisfile reads the file from memory through these.
struct MemoryFile {
  const unsigned char* data;
  size_t size;
  size_t at;
};

size_t ReadMemory(void* out, size_t size, size_t count, void* source) {
  MemoryFile& file = *static_cast<MemoryFile*>(source);
  if (size == 0) return 0;
  const size_t items = std::min(count, (file.size - file.at) / size);
  std::memcpy(out, file.data + file.at, items * size);
  file.at += items * size;
  return items;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence) {
  MemoryFile& file = *static_cast<MemoryFile*>(source);
  const ogg_int64_t base = whence == SEEK_SET   ? 0
                           : whence == SEEK_CUR ? static_cast<ogg_int64_t>(file.at)
                                                : static_cast<ogg_int64_t>(file.size);
  const ogg_int64_t to = base + offset;
  if (to < 0 || to > static_cast<ogg_int64_t>(file.size)) return -1;
  file.at = static_cast<size_t>(to);
  return 0;
}

long TellMemory(void* source) {
  return static_cast<long>(static_cast<MemoryFile*>(source)->at);
}

// A chunk that owns `samples` (from SDL_malloc), as SDL_mixer's loader makes
// them: Mix_FreeChunk frees both.
Mix_Chunk* MakeChunk(Uint8* samples, Uint32 length) {
  auto* chunk = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
  if (!chunk) {
    SDL_free(samples);
    return nullptr;
  }
  chunk->allocated = 1;
  chunk->abuf = samples;
  chunk->alen = length;
  chunk->volume = MIX_MAX_VOLUME;
  return chunk;
}

// `samples` (16-bit, `channels` at `rate`, from SDL_malloc) in the device's
// format; the result replaces them. Null when it cannot be converted.
Uint8* ToDeviceFormat(Uint8* samples, Uint32* length, int channels, long rate) {
  int device_rate = 0, device_channels = 0;
  Uint16 device_format = 0;
  Mix_QuerySpec(&device_rate, &device_format, &device_channels);
  if (device_format == AUDIO_S16SYS && device_channels == channels && device_rate == rate) {
    return samples;
  }
  SDL_AudioStream* stream =
      SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(channels), static_cast<int>(rate),
                         device_format, static_cast<Uint8>(device_channels), device_rate);
  Uint8* converted = nullptr;
  if (stream && SDL_AudioStreamPut(stream, samples, static_cast<int>(*length)) == 0 &&
      SDL_AudioStreamFlush(stream) == 0) {
    const int available = SDL_AudioStreamAvailable(stream);
    converted = static_cast<Uint8*>(SDL_malloc(available > 0 ? available : 1));
    if (converted) *length = static_cast<Uint32>(SDL_AudioStreamGet(stream, converted, available));
  }
  SDL_FreeAudioStream(stream);
  SDL_free(samples);
  return converted;
}

Mix_Chunk* DecodeOggVorbis(const unsigned char* data, size_t size, const std::atomic<bool>& stop,
                           std::string* reason) {
  MemoryFile file = {data, size, 0};
  const ov_callbacks callbacks = {ReadMemory, SeekMemory, nullptr, TellMemory};
  OggVorbis_File vorbis;
  if (ov_open_callbacks(&file, &vorbis, nullptr, 0, callbacks) != 0) {
    *reason = "not an Ogg Vorbis sound";
    return nullptr;
  }
  const vorbis_info* info = ov_info(&vorbis, -1);
  const int channels = info ? info->channels : 0;
  const long rate = info ? info->rate : 0;
  const ogg_int64_t frames = ov_pcm_total(&vorbis, -1);
  const ogg_int64_t bytes = frames * channels * 2;
  if (channels < 1 || channels > 2 || rate <= 0 || frames < 0 ||
      bytes > std::numeric_limits<int>::max()) {
    ov_clear(&vorbis);
    *reason = "an Ogg Vorbis sound of a shape the game does not play";
    return nullptr;
  }
  auto* samples = static_cast<Uint8*>(SDL_malloc(bytes > 0 ? bytes : 1));
  Uint32 length = 0;
  bool failed = samples == nullptr;
  int section = 0;
  while (!failed && length < bytes && !stop) {
    const long got =
        ov_read(&vorbis, reinterpret_cast<char*>(samples + length),
                static_cast<int>(bytes - length), SDL_BYTEORDER == SDL_BIG_ENDIAN, 2, 1, &section);
    if (got == 0) break;
    if (got == OV_HOLE) continue;  // a gap in the data: play on after it
    // A file of several links may change its shape from one to the next.
    const vorbis_info* link = ov_info(&vorbis, section);
    if (got < 0 || !link || link->channels != channels || link->rate != rate) failed = true;
    if (got > 0) length += static_cast<Uint32>(got);
  }
  ov_clear(&vorbis);
  if (failed || stop) {
    SDL_free(samples);
    *reason = stop ? "stopped" : "a broken Ogg Vorbis sound";
    return nullptr;
  }
  samples = ToDeviceFormat(samples, &length, channels, rate);
  if (!samples) {
    *reason = SDL_GetError();
    return nullptr;
  }
  return MakeChunk(samples, length);
}

}  // namespace

Mix_Chunk* DecodeSoundFile(const unsigned char* data, size_t size, const std::atomic<bool>& stop,
                           std::string* reason) {
  if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) {
    return DecodeOggVorbis(data, size, stop, reason);
  }
  SDL_RWops* source = SDL_RWFromConstMem(data, static_cast<int>(size));
  Mix_Chunk* chunk = source ? Mix_LoadWAV_RW(source, 1) : nullptr;
  if (!chunk) *reason = Mix_GetError();
  return chunk;
}
