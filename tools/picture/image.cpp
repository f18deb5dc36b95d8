/*
 * Mixes pixels, pastes one picture into another and encodes a picture as PNG. Paste sends its
 * source pixels through Blend, so clipping and alpha mixing both happen there. WritePng builds the
 * complete file in memory, chunk by chunk, and opens the output only once compression has
 * succeeded.
 */
#include "picture/image.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>

#include "common/source_file.h"

namespace assets {

void Image::Blend(int x, int y, uint32_t c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  uint32_t a = Alpha(c);
  if (a == 255) {
    Set(x, y, c);
    return;
  }
  if (a == 0) return;
  uint32_t d = At(x, y);
  uint32_t da = Alpha(d);
  // "over" for straight alpha.
  uint32_t out_a = a + da * (255 - a) / 255;
  // The result starts as the alpha byte, and the loop adds blue, green and red above it.
  // Half-clear black 0x00000080 over opaque white gives alpha 128 + 127 = 255 and 32385 / 255 =
  // 127 per channel, so 0x7f7f7fff.
  uint32_t result = out_a;
  for (int shift = 8; shift <= 24; shift += 8) {
    uint32_t sc = (c >> shift) & 0xff;
    uint32_t dc = (d >> shift) & 0xff;
    uint32_t mixed = out_a == 0 ? 0 : (sc * a + dc * da * (255 - a) / 255) / out_a;
    result |= (mixed > 255 ? 255 : mixed) << shift;
  }
  Set(x, y, result);
}

void Paste(Image& dst, const Image& src, int x, int y, int scale, bool mirror) {
  for (int sy = 0; sy < src.height; ++sy) {
    for (int sx = 0; sx < src.width; ++sx) {
      // Mirroring only changes the column read: in a picture 8 wide, sx 0 reads column 7.
      uint32_t c = src.At(mirror ? src.width - 1 - sx : sx, sy);
      if (Alpha(c) == 0) continue;
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) dst.Blend(x + sx * scale + dx, y + sy * scale + dy, c);
      }
    }
  }
}

namespace {

// PNG stores its integers with the high byte first.
void PutU32(std::string& out, uint32_t v) {
  out += char(v >> 24);
  out += char(v >> 16);
  out += char(v >> 8);
  out += char(v);
}

// The length counts the data alone, while the checksum covers the four type letters as well.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutU32(out, uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  PutU32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

}  // namespace

void WritePng(const Image& image, const std::string& path) {
  std::string raw;
  raw.reserve(size_t(image.height) * (1 + 4 * size_t(image.width)));
  for (int y = 0; y < image.height; ++y) {
    raw += char(0);  // no filter
    for (int x = 0; x < image.width; ++x) {
      uint32_t c = image.At(x, y);
      raw += char(c >> 24);
      raw += char(c >> 16);
      raw += char(c >> 8);
      raw += char(c);
    }
  }
  uLongf packed_size = compressBound(uLong(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9) != Z_OK) {
    Fail(path, 0, "the picture could not be compressed");
  }
  // compress2 replaced the capacity in packed_size with the real length, so the unused tail is cut
  // off here.
  packed.resize(packed_size);

  std::string header;
  PutU32(header, uint32_t(image.width));
  PutU32(header, uint32_t(image.height));
  header += char(8);  // bits per channel
  header += char(6);  // RGBA
  header += std::string(3, '\0');

  std::string png = "\x89PNG\r\n\x1a\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", "");

  std::ofstream out(path, std::ios::binary);
  out.write(png.data(), std::streamsize(png.size()));
  if (!out) Fail(path, 0, "cannot be written");
}

}  // namespace assets
