#include "fair.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

namespace {

// --- SHA-256 (FIPS 180-4) ---------------------------------------------------

constexpr std::array<uint32_t, 64> kRounds = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint32_t Rotate(uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}

void Compress(std::array<uint32_t, 8>& h, const unsigned char* block) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    w[i] = static_cast<uint32_t>(block[4 * i]) << 24 |
           static_cast<uint32_t>(block[4 * i + 1]) << 16 |
           static_cast<uint32_t>(block[4 * i + 2]) << 8 | static_cast<uint32_t>(block[4 * i + 3]);
  }
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t t1 = k + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) +
                        kRounds[i] + w[i];
    const uint32_t t2 =
        (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    k = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
  h[5] += f;
  h[6] += g;
  h[7] += k;
}

std::string Hex(const unsigned char* bytes, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * count);
  for (size_t i = 0; i < count; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

void RandomBytes(unsigned char* bytes, size_t count) {
  size_t got = 0;
  while (got < count) {
    const ssize_t n = getrandom(bytes + got, count - got, 0);
    if (n < 0) throw std::runtime_error("no random numbers from the system");
    got += static_cast<size_t>(n);
  }
}

// The keys held in a frame, canonically: the keyboard keys down by their
// codes, then the pad's bits.
void AppendKeys(const FrameInput& input, std::string* out) {
  char number[24];
  for (int key = 0; key < 256; ++key) {
    if (input.keys[key] == 0) continue;
    std::snprintf(number, sizeof number, "%d,", key);
    *out += number;
  }
  std::snprintf(number, sizeof number, "p%d", input.pad1_bits);
  *out += number;
}

bool SameKeys(const FrameInput& a, const FrameInput& b) {
  if (a.pad1_bits != b.pad1_bits) return false;
  for (int key = 0; key < 256; ++key) {
    if ((a.keys[key] != 0) != (b.keys[key] != 0)) return false;
  }
  return true;
}

// The keys held in each frame `from` ..= `to` of `demo`, as the lines
// "FRAME KEYS" of the frames where they change (and of `from`), frames less
// `origin`; with `clocks`, then its clock lines from `from` on, as
// "FRAME clock S". Lines that change nothing leave no trace.
std::string Canonical(const Demo& demo, int64_t from, int64_t to, int64_t origin, bool clocks) {
  std::string out;
  char number[64];
  const auto line = [&](int64_t frame, const FrameInput& keys) {
    std::snprintf(number, sizeof number, "%lld ", static_cast<long long>(frame - origin));
    out += number;
    AppendKeys(keys, &out);
    out += '\n';
  };
  FrameInput held{};  // none before the first line
  size_t next = 0;
  const std::vector<DemoEvent>& events = demo.events;
  for (; next < events.size() && events[next].frame <= from; ++next) {
    if (events[next].kind == DemoEvent::Keys) held = events[next].input;
  }
  if (from <= to) line(from, held);
  FrameInput shown = held;
  while (next < events.size() && events[next].frame <= to) {
    const int64_t frame = events[next].frame;
    for (; next < events.size() && events[next].frame == frame; ++next) {
      if (events[next].kind == DemoEvent::Keys) held = events[next].input;
    }
    if (!SameKeys(held, shown)) {
      line(frame, held);
      shown = held;
    }
  }
  if (!clocks) return out;
  for (const DemoEvent& event : events) {
    if (event.frame > to) break;
    if (event.kind != DemoEvent::Clock || event.frame < from) continue;
    std::snprintf(number, sizeof number, "%lld clock %lld\n",
                  static_cast<long long>(event.frame - origin),
                  static_cast<long long>(event.seconds));
    out += number;
  }
  return out;
}

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
  std::array<uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  const uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
  size_t done = 0;
  for (; done + 64 <= bytes.size(); done += 64) {
    Compress(h, reinterpret_cast<const unsigned char*>(bytes.data() + done));
  }
  unsigned char tail[128] = {};
  const size_t rest = bytes.size() - done;
  for (size_t i = 0; i < rest; ++i) tail[i] = static_cast<unsigned char>(bytes[done + i]);
  tail[rest] = 0x80;
  const size_t blocks = rest + 9 <= 64 ? 1 : 2;
  for (int i = 0; i < 8; ++i) {
    tail[blocks * 64 - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
  }
  for (size_t i = 0; i < blocks; ++i) Compress(h, tail + 64 * i);
  unsigned char digest[32];
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j)
      digest[4 * i + j] = static_cast<unsigned char>(h[i] >> (24 - 8 * j));
  }
  return Hex(digest, sizeof digest);
}

std::string RandomHex(size_t count) {
  std::vector<unsigned char> bytes(count);
  RandomBytes(bytes.data(), count);
  return Hex(bytes.data(), count);
}

int64_t DrawClock() {
  // Uniform by rejection: the draws of the last, partial run of the range
  // are drawn again.
  const uint64_t range = static_cast<uint64_t>(DRAWN_CLOCK_MAX) + 1;
  const uint64_t limit = UINT64_MAX - UINT64_MAX % range;
  for (;;) {
    unsigned char bytes[8];
    RandomBytes(bytes, sizeof bytes);
    uint64_t value = 0;
    for (const unsigned char byte : bytes) value = value << 8 | byte;
    if (value < limit) return static_cast<int64_t>(value % range);
  }
}

std::string DemoDigestUpTo(const Demo& demo, int64_t frame) {
  std::string form = "scores";
  for (const int32_t score : demo.scores) form += " " + std::to_string(score);
  form += '\n';
  form += Canonical(demo, 0, frame, 0, true);
  form += "to " + std::to_string(frame) + "\n";
  return Sha256Hex(form);
}

std::string CopyKey(const Demo& demo, int64_t start, int64_t end, int64_t clock) {
  std::string form = "class " + std::to_string(clock % CLOCK_CLASS_SECONDS) + "\n";
  form += Canonical(demo, start, end, start, false);
  return Sha256Hex(form);
}

Pace JudgePace(const Demo& demo, int64_t start, const std::vector<ProgressReport>& reports,
               int64_t issued_ms, int64_t arrived_ms) {
  Pace pace;
  const std::string frame_f = "(frame " + std::to_string(start) + ")";
  if (reports.empty()) {
    pace.error =
        "the run's game was not reported while it was played: no report came at the "
        "frame its game starts " +
        frame_f;
    return pace;
  }
  const ProgressReport& first = reports.front();
  if (first.frame != start) {
    pace.error = "the run's first report is not at the frame its game starts " + frame_f;
    return pace;
  }
  if (first.arrived_ms - issued_ms > START_WINDOW_SECONDS * 1000) {
    pace.error = "the game did not start within " + std::to_string(START_WINDOW_SECONDS) +
                 " s of its ticket";
    return pace;
  }
  const int64_t frames = demo.last_frame - start;
  // Frames may come at the game's pace, and a little more, from the first
  // report on.
  const auto ahead = [&](int64_t frame, int64_t at_ms) {
    const double seconds = static_cast<double>(at_ms - first.arrived_ms) / 1000.0;
    return static_cast<double>(frame - start) >
           PACE_FRAMES_PER_SECOND * seconds * PACE_AHEAD_FACTOR + PACE_AHEAD_FRAMES;
  };
  const std::string sooner =
      "the run came sooner than its " + std::to_string(frames) + " frames could be played";
  int64_t digested_frame = -1;
  std::string digest;
  for (const ProgressReport& report : reports) {
    if (report.frame != digested_frame && report.frame <= demo.last_frame) {
      digest = DemoDigestUpTo(demo, report.frame);
      digested_frame = report.frame;
    }
    if (report.frame > demo.last_frame || report.digest != digest) {
      pace.error = "the run is not the game reported while it was played";
      return pace;
    }
    if (ahead(report.frame, report.arrived_ms)) {
      pace.error = sooner;
      return pace;
    }
  }
  if (ahead(demo.last_frame, arrived_ms)) {
    pace.error = sooner;
    return pace;
  }
  // The game ends at the last report when it holds the whole demo, else
  // when the run came (frames were played after the last report).
  const ProgressReport& last = reports.back();
  const int64_t end_ms = last.frame >= demo.last_frame ? last.arrived_ms : arrived_ms;
  int64_t paused_ms = 0;
  for (size_t i = 0; i < reports.size(); ++i) {
    if (!reports[i].paused) continue;
    const int64_t until = i + 1 < reports.size() ? reports[i + 1].arrived_ms : end_ms;
    paused_ms += std::max<int64_t>(0, std::min(until, end_ms) - reports[i].arrived_ms);
  }
  pace.game_seconds = static_cast<double>(frames) / PACE_FRAMES_PER_SECOND;
  pace.wall_seconds = static_cast<double>(std::max<int64_t>(0, end_ms - first.arrived_ms)) / 1000.0;
  pace.paused_seconds = static_cast<double>(paused_ms) / 1000.0;
  pace.slowed =
      pace.game_seconds <
      (pace.wall_seconds - pace.paused_seconds) * (1 - PACE_TOLERANCE) - PACE_SLACK_SECONDS;
  return pace;
}
