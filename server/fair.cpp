/*
 * Makes digests of demos, draws random values from the system, and checks a run's pace against the
 * reports sent while it was played. Sha256 takes its text in pieces, and DemoDigests copies it
 * midway to get many digests from one pass over the events. JudgePace compares those with the
 * digests in the reports, then weighs frames against arrival times; CopyKey hashes the game's keys
 * alone, to find copies. A demo's events must be in frame order throughout. Nothing is kept
 * between calls.
 */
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

// `n` must be 1 to 31: at 0 the left shift would be by 32, which is undefined for a 32-bit value.
// The calls below use 2 to 25.
constexpr uint32_t Rotate(uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}

// Works one block of exactly 64 bytes into the state `h`, in place. Sums wrap modulo 2^32, as the
// standard requires, which unsigned arithmetic gives.
void Compress(std::array<uint32_t, 8>& h, const unsigned char* block) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    // The first byte is the highest: 00 00 01 02 reads as 0x00000102 on any machine. The cast
    // comes before the shift because a byte would otherwise widen to a signed int, which 24 places
    // can overflow.
    w[i] = static_cast<uint32_t>(block[4 * i]) << 24 |
           static_cast<uint32_t>(block[4 * i + 1]) << 16 |
           static_cast<uint32_t>(block[4 * i + 2]) << 8 | static_cast<uint32_t>(block[4 * i + 3]);
  }
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  // `k` is the eighth working variable, which the standard calls h; here `h` is the state.
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t t1 = k + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) +
                        kRounds[i] + w[i];
    const uint32_t t2 =
        (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // The order matters: from the last variable back to the first, each takes its neighbour's
    // value before that is overwritten. t1 and t2 were computed from the old values.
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

// Two lower-case digits for each byte, the high half first, so 0x0a gives "0a". Digests are
// compared as text, so the case is part of the form.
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

// SHA-256 of bytes given in pieces; a copy goes on from where it was.
class Sha256 {
 public:
  void Update(std::string_view bytes) {
    length_ += bytes.size();
    for (const char c : bytes) {
      block_[filled_++] = static_cast<unsigned char>(c);
      // A full block is worked in at once, so between calls `filled_` is 0 to 63 and there is room
      // for the padding's first byte.
      if (filled_ == sizeof block_) {
        Compress(h_, block_);
        filled_ = 0;
      }
    }
  }
  // The digest of the bytes so far, in hexadecimal (this one unchanged).
  std::string HexDigest() const {
    Sha256 last = *this;
    // The message's length is taken from this object, as `last` goes on to count the padding too.
    const uint64_t bits = length_ * 8;
    // The views are given their length: without it "\0" would be an empty view and the loop below
    // would never end. After a 3-byte message come 0x80, 52 zeros and the 8 bytes of length, 64 in
    // all. When more than 55 bytes are waiting, the zeros run on through a second block.
    last.Update(std::string_view("\x80", 1));
    while (last.filled_ != 56) last.Update(std::string_view("\0", 1));
    unsigned char size[8];
    for (int i = 0; i < 8; ++i) size[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    last.Update(std::string_view(reinterpret_cast<const char*>(size), sizeof size));
    unsigned char digest[32];
    for (int i = 0; i < 8; ++i) {
      for (int j = 0; j < 4; ++j) {
        digest[4 * i + j] = static_cast<unsigned char>(last.h_[i] >> (24 - 8 * j));
      }
    }
    return Hex(digest, sizeof digest);
  }

 private:
  std::array<uint32_t, 8> h_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  unsigned char block_[64] = {};
  size_t filled_ = 0;
  uint64_t length_ = 0;
};

// Fills the whole buffer or throws, so no caller goes on with bytes that were not drawn. getrandom
// may give fewer bytes than asked, hence the loop.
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
  // Ascending codes make the text depend only on which keys are down. Keys 37 and 90 with an idle
  // pad give "37,90,p0". Any value but 0 counts as down, and SameKeys must keep to the same rule.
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
// `origin`. Lines that change nothing leave no trace.
std::string Canonical(const Demo& demo, int64_t from, int64_t to, int64_t origin) {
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
  // Takes in all the lines up to and including `from`, so a key pressed earlier and still held
  // counts in the first line.
  for (; next < events.size() && events[next].frame <= from; ++next) {
    if (events[next].kind == DemoEvent::Keys) held = events[next].input;
  }
  if (from <= to) line(from, held);
  FrameInput shown = held;
  while (next < events.size() && events[next].frame <= to) {
    const int64_t frame = events[next].frame;
    // All the lines of one frame are read before comparing, so only the keys it ends with count: a
    // press undone within the same frame leaves nothing.
    for (; next < events.size() && events[next].frame == frame; ++next) {
      if (events[next].kind == DemoEvent::Keys) held = events[next].input;
    }
    if (!SameKeys(held, shown)) {
      line(frame, held);
      shown = held;
    }
  }
  return out;
}

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
  Sha256 sha;
  sha.Update(bytes);
  return sha.HexDigest();
}

// `count` is in bytes, so the text is twice as long: 16 gives 32 digits.
std::string RandomHex(size_t count) {
  std::vector<unsigned char> bytes(count);
  RandomBytes(bytes.data(), count);
  return Hex(bytes.data(), count);
}

int64_t DrawClock() {
  // Uniform by rejection: the draws of the last, partial run of the range
  // are drawn again.
  const uint64_t range = static_cast<uint64_t>(DRAWN_CLOCK_MAX) + 1;
  // The largest multiple of `range` that UINT64_MAX holds. In small: with draws of 0 to 15 and a
  // range of 4, the limit is 12, so 12 to 15 are drawn again and each result has three draws that
  // lead to it.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % range;
  for (;;) {
    unsigned char bytes[8];
    RandomBytes(bytes, sizeof bytes);
    uint64_t value = 0;
    for (const unsigned char byte : bytes) value = value << 8 | byte;
    if (value < limit) return static_cast<int64_t>(value % range);
  }
}

// `frames` must be in ascending order, since the pass never goes back: a smaller frame after a
// larger one would get the events of both. The result has one digest for each frame, in the same
// order. JudgePace compares them with what the reports carry, so a change to this text must be
// made wherever those digests are made too.
std::vector<std::string> DemoDigests(const Demo& demo, const std::vector<int64_t>& frames) {
  // One pass over the events, in frame order: the clock lines of a frame,
  // then its keys when they changed; the digest of each frame asked for
  // taken on the way.
  Sha256 sha;
  std::string line = "scores";
  for (const int32_t score : demo.scores) line += " " + std::to_string(score);
  line += '\n';
  sha.Update(line);
  std::vector<std::string> digests;
  digests.reserve(frames.size());
  const std::vector<DemoEvent>& events = demo.events;
  FrameInput held{};   // none before the first line
  FrameInput shown{};  // the keys of the last line told
  size_t next = 0;
  for (const int64_t upto : frames) {
    while (next < events.size() && events[next].frame <= upto) {
      const int64_t frame = events[next].frame;
      for (; next < events.size() && events[next].frame == frame; ++next) {
        if (events[next].kind == DemoEvent::Keys) {
          held = events[next].input;
        } else {
          // Clock lines are hashed as they are met and the frame's keys only after them, so their
          // order within a frame does not change the digest.
          sha.Update(std::to_string(frame) + " clock " + std::to_string(events[next].seconds) +
                     "\n");
        }
      }
      if (!SameKeys(held, shown)) {
        line = std::to_string(frame) + " ";
        AppendKeys(held, &line);
        sha.Update(line + "\n");
        shown = held;
      }
    }
    // The copy is closed with its frame while `sha` stays open for the next. The "to" line makes
    // the digests of two frames differ even when nothing happened between them.
    Sha256 to = sha;
    to.Update("to " + std::to_string(upto) + "\n");
    digests.push_back(to.HexDigest());
  }
  return digests;
}

std::string DemoDigestUpTo(const Demo& demo, int64_t frame) {
  return DemoDigests(demo, {frame})[0];
}

std::string CopyKey(const Demo& demo, int64_t start, int64_t end, int64_t clock) {
  // Clocks that differ by a multiple of CLOCK_CLASS_SECONDS give the same key. Frames are counted
  // from `start`, so a longer wait at the title does not make a copy look new.
  std::string form = "class " + std::to_string(clock % CLOCK_CLASS_SECONDS) + "\n";
  form += Canonical(demo, start, end, start);
  return Sha256Hex(form);
}

// Any failed check sets `error` and returns before the times are filled in. `reports` is taken in
// order of arrival: the first starts the clock for everything below, and the last may end it.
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
    // Time runs from the first report, so at that moment only PACE_AHEAD_FRAMES are allowed beyond
    // `start`. The factor then widens the allowance as time passes.
    const double seconds = static_cast<double>(at_ms - first.arrived_ms) / 1000.0;
    return static_cast<double>(frame - start) >
           PACE_FRAMES_PER_SECOND * seconds * PACE_AHEAD_FACTOR + PACE_AHEAD_FRAMES;
  };
  const std::string sooner =
      "the run came sooner than its " + std::to_string(frames) + " frames could be played";
  // The demo's digest at each frame reported, in one pass.
  std::vector<int64_t> frames_reported;
  // Reports past the demo's end are left out here, and refused in the loop below. Sorting and
  // dropping repeats gives DemoDigests the ascending order it needs.
  for (const ProgressReport& report : reports) {
    if (report.frame <= demo.last_frame) frames_reported.push_back(report.frame);
  }
  std::sort(frames_reported.begin(), frames_reported.end());
  frames_reported.erase(std::unique(frames_reported.begin(), frames_reported.end()),
                        frames_reported.end());
  const std::vector<std::string> digests = DemoDigests(demo, frames_reported);
  for (const ProgressReport& report : reports) {
    const auto at = std::lower_bound(frames_reported.begin(), frames_reported.end(), report.frame);
    // The frame is tested first: a report past the demo's end has no digest, and its index could
    // lie beyond the list.
    if (report.frame > demo.last_frame ||
        report.digest != digests[static_cast<size_t>(at - frames_reported.begin())]) {
      pace.error = "the run is not the game reported while it was played";
      return pace;
    }
    if (ahead(report.frame, report.arrived_ms)) {
      pace.error = sooner;
      return pace;
    }
  }
  // Frames played after the last report are covered by no report, so the whole demo is held to the
  // time the run arrived.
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
    // A pause lasts from its report to the next one: paused at 40000 ms and next heard at 55000
    // adds 15000. A paused last report counts up to the end, and adds nothing when it is itself
    // the end.
    const int64_t until = i + 1 < reports.size() ? reports[i + 1].arrived_ms : end_ms;
    paused_ms += std::max<int64_t>(0, std::min(until, end_ms) - reports[i].arrived_ms);
  }
  pace.game_seconds = static_cast<double>(frames) / PACE_FRAMES_PER_SECOND;
  pace.wall_seconds = static_cast<double>(std::max<int64_t>(0, end_ms - first.arrived_ms)) / 1000.0;
  pace.paused_seconds = static_cast<double>(paused_ms) / 1000.0;
  // Slowed is not an error: the run stands, with its times. Were the tolerance 0.05 and the slack
  // 2 s, 100 s played without a pause would have to hold at least 93 s of game.
  pace.slowed =
      pace.game_seconds <
      (pace.wall_seconds - pace.paused_seconds) * (1 - PACE_TOLERANCE) - PACE_SLACK_SECONDS;
  return pace;
}
