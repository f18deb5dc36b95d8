#include "platform/sdl/sound_decoder.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>

#include "platform/sdl/loader.h"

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

// One piece of a tune, decoded by a reader of its own: frames [first, end)
// into `out`, which holds them all.
struct Piece {
  const unsigned char* data;
  size_t size;
  int channels;
  long rate;
  ogg_int64_t first, end;
  Uint8* out;
  const std::atomic<bool>* stop;
  ogg_int64_t got = 0;  // frames decoded
  bool failed = false;
};

constexpr ov_callbacks kMemoryCallbacks = {ReadMemory, SeekMemory, nullptr, TellMemory};
constexpr int kBytesPerSample = 2;

void DecodePiece(Piece& piece) {
  MemoryFile file = {piece.data, piece.size, 0};
  OggVorbis_File vorbis;
  if (ov_open_callbacks(&file, &vorbis, nullptr, 0, kMemoryCallbacks) != 0) {
    piece.failed = true;
    return;
  }
  if (piece.first > 0 && ov_pcm_seek(&vorbis, piece.first) != 0) piece.failed = true;
  const ogg_int64_t frame_bytes = piece.channels * kBytesPerSample;
  const ogg_int64_t bytes = (piece.end - piece.first) * frame_bytes;
  ogg_int64_t length = 0;
  int section = 0;
  while (!piece.failed && length < bytes && !*piece.stop) {
    const long got = ov_read(&vorbis, reinterpret_cast<char*>(piece.out + length),
                             static_cast<int>(std::min<ogg_int64_t>(bytes - length, 1 << 20)),
                             SDL_BYTEORDER == SDL_BIG_ENDIAN, kBytesPerSample, 1, &section);
    if (got == 0) break;
    if (got == OV_HOLE) continue;  // a gap in the data: play on after it
    // A file of several links may change its shape from one to the next.
    const vorbis_info* link = ov_info(&vorbis, section);
    if (got < 0 || !link || link->channels != piece.channels || link->rate != piece.rate) {
      piece.failed = true;
    }
    if (got > 0) length += got;
  }
  ov_clear(&vorbis);
  piece.got = length / frame_bytes;
}

// Below this many frames a tune is decoded in one piece: a piece's own
// start (reading the headers, finding its place) would cost more than it
// saves.
constexpr ogg_int64_t kFramesPerPiece = 4 * 44100;

// A tune is decoded in pieces side by side where the system has threads
// (RunSideBySide); the pieces join into the same samples as one reader
// gives, the seek to a piece's first frame being exact.
Mix_Chunk* DecodeOggVorbis(const unsigned char* data, size_t size, const std::atomic<bool>& stop,
                           std::string* reason, int most_pieces, bool (*device_open)()) {
  MemoryFile file = {data, size, 0};
  OggVorbis_File vorbis;
  if (ov_open_callbacks(&file, &vorbis, nullptr, 0, kMemoryCallbacks) != 0) {
    *reason = "not an Ogg Vorbis sound";
    return nullptr;
  }
  const vorbis_info* info = ov_info(&vorbis, -1);
  const int channels = info ? info->channels : 0;
  const long rate = info ? info->rate : 0;
  const ogg_int64_t frames = ov_pcm_total(&vorbis, -1);
  const bool seekable = ov_seekable(&vorbis) != 0;
  ov_clear(&vorbis);
  const ogg_int64_t bytes = frames * channels * kBytesPerSample;
  if (channels < 1 || channels > 2 || rate <= 0 || frames < 0 ||
      bytes > std::numeric_limits<int>::max()) {
    *reason = "an Ogg Vorbis sound of a shape the game does not play";
    return nullptr;
  }
  auto* samples = static_cast<Uint8*>(SDL_malloc(bytes > 0 ? bytes : 1));
  if (!samples) {
    *reason = "out of memory";
    return nullptr;
  }
  const int count =
      seekable ? static_cast<int>(std::clamp<ogg_int64_t>(frames / kFramesPerPiece, 1, most_pieces))
               : 1;
  Piece pieces[kMaxSideBySide];
  for (int i = 0; i < count; ++i) {
    const ogg_int64_t first = frames * i / count;
    pieces[i] = {data,
                 size,
                 channels,
                 rate,
                 first,
                 frames * (i + 1) / count,
                 samples + first * channels * kBytesPerSample,
                 &stop};
  }
  RunSideBySide([](void* context, int i) { DecodePiece(static_cast<Piece*>(context)[i]); }, pieces,
                count);
  // A piece that came out short (a damaged file ends early) cuts the sound.
  Uint32 length = 0;
  bool failed = false, cut = false;
  for (const Piece& piece : std::span(pieces, count)) {
    failed = failed || piece.failed;
    if (cut) continue;
    length += static_cast<Uint32>(piece.got * channels * kBytesPerSample);
    cut = piece.got < piece.end - piece.first;
  }
  if (failed || stop) {
    SDL_free(samples);
    *reason = stop ? "stopped" : "a broken Ogg Vorbis sound";
    return nullptr;
  }
  if (device_open && !device_open()) {
    SDL_free(samples);
    *reason = "no sound device";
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
                           std::string* reason, int pieces, bool (*device_open)()) {
  if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) {
    const int most = pieces > 0 ? pieces : SideBySidePieces();
    return DecodeOggVorbis(data, size, stop, reason, std::clamp(most, 1, kMaxSideBySide),
                           device_open);
  }
  if (device_open && !device_open()) {
    *reason = "no sound device";
    return nullptr;
  }
  SDL_RWops* source = SDL_RWFromConstMem(data, static_cast<int>(size));
  Mix_Chunk* chunk = source ? Mix_LoadWAV_RW(source, 1) : nullptr;
  if (!chunk) *reason = Mix_GetError();
  return chunk;
}
