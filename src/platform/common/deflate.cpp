// Raw DEFLATE with zlib, for the links a run is shared by.

#include <zlib.h>

#include <string>
#include <string_view>

#include "platform/shell.h"

bool DeflateRaw(std::string_view data, std::string* out, std::string* reason) {
  z_stream stream{};
  // A negative window size: raw DEFLATE, without zlib's header and check.
  constexpr int kWindowBits = -15;
  constexpr int kMemoryLevel = 9;
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kWindowBits, kMemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    *reason = "the compressor did not start";
    return false;
  }
  out->resize(deflateBound(&stream, static_cast<uLong>(data.size())));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out->data());
  stream.avail_out = static_cast<uInt>(out->size());
  const int result = deflate(&stream, Z_FINISH);
  out->resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) {
    *reason = "the compressor failed";
    return false;
  }
  return true;
}
