// rungs_synth: plays a score (assets/sound/*.score) into a 16-bit mono WAV
// file at 44100 Hz, ready for the Vorbis or MP3 encoder.
//
//   rungs_synth SCORE OUT.wav
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "common/source_file.h"
#include "synth/render.h"
#include "synth/score.h"

namespace assets {
namespace {

void PutLe(std::ofstream& out, uint32_t value, int bytes) {
  // Low byte first whatever the host's own byte order, as WAV requires: 44100 in four bytes goes
  // out as 44 ac 00 00.
  for (int i = 0; i < bytes; ++i) out.put(char((value >> (8 * i)) & 0xff));
}

void WriteWav(const std::vector<float>& samples, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  if (!out) Fail(path, 0, "cannot be written");
  uint32_t data_bytes = uint32_t(samples.size() * 2);
  out.write("RIFF", 4);
  // The RIFF size leaves out its own eight-byte header: 4 for WAVE, 24 for the format chunk and 8
  // for the data header make 36.
  PutLe(out, 36 + data_bytes, 4);
  out.write("WAVEfmt ", 8);
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, 1, 2);  // mono
  PutLe(out, kSampleRate, 4);
  PutLe(out, kSampleRate * 2, 4);
  PutLe(out, 2, 2);
  PutLe(out, 16, 2);
  out.write("data", 4);
  PutLe(out, data_bytes, 4);
  for (float s : samples) {
    long value = std::lround(double(s) * 32767.0);
    // A score may set its peak above full scale, so clamp before the cast: 40000 would otherwise
    // wrap round to -25536.
    value = value > 32767 ? 32767 : value < -32768 ? -32768 : value;
    PutLe(out, uint32_t(int16_t(value)) & 0xffff, 2);
  }
  if (!out) Fail(path, 0, "cannot be written");
}

}  // namespace
}  // namespace assets

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rungs_synth SCORE OUT.wav\n");
    return 2;
  }
  assets::Score score = assets::ReadScore(argv[1]);
  // Render finishes before the file is opened, so a score that fails leaves an earlier output as
  // it was.
  assets::WriteWav(assets::Render(score), argv[2]);
  return 0;
}
