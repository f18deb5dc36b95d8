/*
 * Turns demo text into a Demo, steps through one during playback, and records live input as the
 * same kind of text. LoadDemo and ParseDemo feed a DemoReader, which gathers bytes into lines,
 * checks them one by one and hands the result over in Finish; its first fault stops it for good.
 * DemoPlayer applies events up to the frame asked for and holds keys and clock in between.
 * DemoRecorder adds a line when the input changes or the clock leaves its predicted course.
 * Reading and writing share kKeyNames and DemoClockAt, so a change to either affects both.
 */
#include "shell/demo.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "platform/common/files.h"

namespace {

// Compared after the comment and outer blanks are cut from the line. DemoRecorder::WriteHeader
// writes this text from a literal of its own, so the two must change together.
constexpr std::string_view kHeader = "rungs-demo 1";

// A demo key name: a keyboard scan code, or a bit of pad 1.
struct KeyName {
  const char* name;
  int scan_code;  // -1 for a pad control
  // 0 for a keyboard key, where it is not looked at: the sign of scan_code decides which of the
  // two fields counts.
  int pad_bit;
};

// clang-format off
constexpr KeyName kKeyNames[] = {
    // name        scan code     pad bit
    {"X",          SCAN_X,       0},
    {"C",          SCAN_C,       0},
    {"UP",         SCAN_UP,      0},
    {"DOWN",       SCAN_DOWN,    0},
    {"LEFT",       SCAN_LEFT,    0},
    {"RIGHT",      SCAN_RIGHT,   0},
    {"NUM8",       SCAN_NUMPAD8, 0},
    {"NUM2",       SCAN_NUMPAD2, 0},
    {"NUM4",       SCAN_NUMPAD4, 0},
    {"NUM6",       SCAN_NUMPAD6, 0},
    {"PAD_UP",     -1,           PAD_UP},
    {"PAD_DOWN",   -1,           PAD_DOWN},
    {"PAD_LEFT",   -1,           PAD_LEFT},
    {"PAD_RIGHT",  -1,           PAD_RIGHT},
    {"PAD_3",      -1,           PAD_BUTTON_3},
};
// clang-format on

std::string_view Trim(std::string_view s) {
  // '\r' counts as blank, so a file with CRLF line ends reads the same as one with LF.
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// Splits off the first blank-separated word of `s`.
std::string_view NextWord(std::string_view* s) {
  *s = Trim(*s);
  // With nothing left in `s` the word comes back empty, which callers take as "missing". The word
  // is a view into the same text, so it lives no longer than that text.
  size_t end = 0;
  while (end < s->size() && (*s)[end] != ' ' && (*s)[end] != '\t') ++end;
  std::string_view word = s->substr(0, end);
  s->remove_prefix(end);
  return word;
}

template <typename Int>
bool ParseInt(std::string_view word, Int* value) {
  if (word.empty()) return false;
  // from_chars takes no leading blank or '+', and reports a number too large for Int as an error.
  // The end check turns away a word with a tail: "12a" stops at 'a' and fails. A '-' does parse,
  // so callers test for negatives themselves.
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *value);
  return ec == std::errc() && end == word.data() + word.size();
}

// Starts from an empty input, so a keys line gives the whole set held and not a change to the set
// before. On an unknown name `input` may be partly filled; the caller then drops it.
bool ParseKeys(std::string_view word, FrameInput* input, std::string* bad_name) {
  *input = FrameInput{};
  if (word == "-") return true;
  while (true) {
    const size_t plus = word.find('+');
    const std::string_view name = word.substr(0, plus);
    const KeyName* found = nullptr;
    for (const KeyName& key : kKeyNames) {
      if (name == key.name) found = &key;
    }
    // An empty name ends here too: "X+" leaves "" after the '+', which matches no key. "-" means
    // no keys only when it is the whole word, so "X+-" fails as well.
    if (found == nullptr) {
      *bad_name = std::string(name);
      return false;
    }
    if (found->scan_code >= 0) {
      input->keys[found->scan_code] = 1;
    } else {
      input->pad1_bits |= found->pad_bit;
    }
    if (plus == std::string_view::npos) return true;
    word.remove_prefix(plus + 1);
  }
}

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    int more = 0;
    char32_t code = 0, least = 0;
    // C0 and C1 are left out because two bytes led by them could only spell code points below
    // 0x80, which have a one-byte form.
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3, code = lead & 0x07, least = 0x10000;
    } else {
      return false;
    }
    if (i + more >= text.size()) return false;  // cut short
    for (int k = 1; k <= more; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // `least` is the smallest code point that needs this many bytes. C3 A9 gives (3 << 6) | 0x29 =
    // 0xE9, which passes; E0 80 80 gives 0, below 0x800, so it is overlong; F4 90 80 80 gives
    // 0x110000, past the end.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

bool SameInput(const FrameInput& a, const FrameInput& b) {
  return a.pad1_bits == b.pad1_bits && std::memcmp(a.keys, b.keys, sizeof a.keys) == 0;
}

// Writes the key names of `input` and a newline into `out` (at least 160 bytes).
void AppendKeys(const FrameInput& input, char* out, size_t size) {
  size_t used = 0;
  auto append = [&](std::string_view text) {
    // One byte is held back for the final NUL, so `used` stays at most size - 1 and the
    // subtraction cannot wrap. A cut would lose the newline, hence the size asked for: all fifteen
    // names joined take 83 bytes, 84 with the newline.
    const size_t n = std::min(text.size(), size - 1 - used);
    std::memcpy(out + used, text.data(), n);
    used += n;
  };
  bool any = false;
  // Names come out in table order, whatever order the keys were pressed in.
  for (const KeyName& key : kKeyNames) {
    const bool held =
        key.scan_code >= 0 ? input.keys[key.scan_code] != 0 : (input.pad1_bits & key.pad_bit) != 0;
    if (!held) continue;
    if (any) append("+");
    append(key.name);
    any = true;
  }
  if (!any) append("-");
  append("\n");
  out[used] = '\0';
}

}  // namespace

DemoReader::DemoReader(std::string path) : path_(std::move(path)) {}

// Returns false so that a caller can report and leave in one statement. A non-empty error_ is also
// the mark that Feed and Finish test to refuse further work.
bool DemoReader::Fail(const std::string& what) {
  error_ = path_ + ":" + std::to_string(line_number_) + ": " + what;
  return false;
}

// A line may be split across pieces: its start waits in line_ until the newline arrives. The line
// number goes up only after TakeLine, so a fault names the line it is in.
bool DemoReader::Feed(std::string_view piece) {
  if (!error_.empty()) return false;
  for (const char c : piece) {
    if (c == '\n') {
      if (!TakeLine(std::string_view(line_, line_size_))) return false;
      line_size_ = 0;
      ++line_number_;
      continue;
    }
    if (c == '\0') return Fail("not a text file (a NUL byte)");
    // Tested before the byte is stored, and after the newline case, so a line of exactly
    // DEMO_MAX_LINE bytes passes and one byte more fails. A '\r' before the newline counts.
    if (line_size_ == DEMO_MAX_LINE) {
      return Fail("line too long (more than " + std::to_string(DEMO_MAX_LINE) + " bytes)");
    }
    line_[line_size_++] = c;
  }
  return true;
}

bool DemoReader::Finish(Demo* demo) {
  if (!error_.empty()) return false;
  // The last line may lack its newline; it is still waiting in line_.
  if (line_size_ > 0 && !TakeLine(std::string_view(line_, line_size_))) return false;
  if (!have_header_) {
    line_number_ = 1;
    return Fail("not a demo: the first line must be \"rungs-demo 1\"");
  }
  // "120 quit" closes the window as frame 120 starts, so the last frame covered is 119. With no
  // frame line and no quit this is -1.
  demo_.last_frame = demo_.quit_frame >= 0 ? demo_.quit_frame - 1 : last_frame_;
  *demo = std::move(demo_);
  demo_ = Demo{};
  return true;
}

bool DemoReader::TakeLine(std::string_view line) {
  // Checked before the comment is cut off, so comments must be UTF-8 too.
  if (!IsUtf8(line)) return Fail("not UTF-8 text");
  std::string_view rest = line;
  if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
    rest = rest.substr(0, hash);
  }
  rest = Trim(rest);
  if (rest.empty()) return true;
  if (!have_header_) {
    if (rest != kHeader) return Fail("not a demo: the first line must be \"rungs-demo 1\"");
    have_header_ = true;
    return true;
  }
  // Comes after the return for empty lines, so blanks and comments may still follow the quit line.
  if (demo_.quit_frame >= 0) return Fail("nothing may follow \"quit\"");

  const std::string_view frame_word = NextWord(&rest);
  if (frame_word == "version" || frame_word == "scores") return TakeStartLine(frame_word, rest);
  int64_t frame = 0;
  if (!ParseInt(frame_word, &frame) || frame < 0) {
    return Fail("expected a frame number, found \"" + std::string(frame_word) + "\"");
  }
  if (frame > DEMO_MAX_FRAME) {
    return Fail("frame " + std::string(frame_word) + " is past the last frame a demo can have (" +
                std::to_string(DEMO_MAX_FRAME) + ")");
  }
  // An equal frame is allowed: a clock line and a keys line often share one. last_frame_ starts at
  // -1, so frame 0 can come first.
  if (frame < last_frame_) return Fail("frame " + std::to_string(frame) + " goes back in time");

  const std::string_view what = NextWord(&rest);
  DemoEvent event;
  event.frame = frame;
  if (what == "quit") {
    demo_.quit_frame = frame;
  } else if (what == "clock") {
    const std::string_view seconds_word = NextWord(&rest);
    event.kind = DemoEvent::Clock;
    if (!ParseInt(seconds_word, &event.seconds) || event.seconds < 0 ||
        event.seconds > DEMO_MAX_CLOCK_SECONDS) {
      return Fail("expected clock seconds from 0 to " + std::to_string(DEMO_MAX_CLOCK_SECONDS) +
                  ", found \"" + std::string(seconds_word) + "\"");
    }
    demo_.events.push_back(event);
  } else if (what.empty()) {
    return Fail("expected keys, \"clock\" or \"quit\" after the frame number");
  } else {
    std::string bad_name;
    if (!ParseKeys(what, &event.input, &bad_name)) {
      return Fail("unknown key \"" + bad_name + "\"");
    }
    demo_.events.push_back(event);
  }
  // One check for all three kinds of line. The event may already be in demo_, but after a fault
  // Finish never hands demo_ over.
  if (!Trim(rest).empty()) return Fail("unexpected \"" + std::string(Trim(rest)) + "\"");
  last_frame_ = frame;
  return true;
}

// A `version` or `scores` line: once each, before the first frame.
bool DemoReader::TakeStartLine(std::string_view word, std::string_view rest) {
  bool& seen = word == "version" ? have_version_ : have_scores_;
  if (seen) return Fail("a second \"" + std::string(word) + "\" line");
  // last_frame_ leaves -1 with the first frame line of whatever kind, a clock line included.
  if (last_frame_ >= 0) return Fail("\"" + std::string(word) + "\" after the first frame");
  seen = true;
  if (word == "version") {
    const std::string_view version = NextWord(&rest);
    if (version.empty()) return Fail("expected a version after \"version\"");
    if (!Trim(rest).empty()) return Fail("unexpected \"" + std::string(Trim(rest)) + "\"");
    demo_.version = version;
    return true;
  }
  for (size_t i = 0; i < demo_.scores.size(); ++i) {
    const std::string_view score_word = NextWord(&rest);
    int64_t score = 0;
    // With fewer than five scores the missing word is empty, which ParseInt refuses, so a short
    // table is a fault and is not filled up with zeros.
    if (!ParseInt(score_word, &score) || score < 0 || score > INT32_MAX) {
      return Fail("expected five scores from 0 to " + std::to_string(INT32_MAX) + ", found \"" +
                  std::string(score_word) + "\"");
    }
    if (i > 0 && score > demo_.scores[i - 1]) return Fail("the scores are not best first");
    demo_.scores[i] = static_cast<int32_t>(score);
  }
  if (!Trim(rest).empty()) return Fail("unexpected \"" + std::string(Trim(rest)) + "\"");
  return true;
}

// `demo` is written only on success; after a fault the caller's Demo is as it was.
bool ParseDemo(std::string_view text, const std::string& path, Demo* demo, std::string* error) {
  DemoReader reader(path);
  if (reader.Feed(text) && reader.Finish(demo)) return true;
  *error = reader.error();
  return false;
}

bool LoadDemo(const std::string& path, Demo* demo, std::string* error) {
  std::string why;
  std::FILE* file = OpenFile(path.c_str(), "rb", &why);
  if (file == nullptr) {
    *error = path + ": " + why;
    return false;
  }
  DemoReader reader(path);
  char block[64 * 1024];
  bool ok = true;
  // Stops at the first block with a fault, so the rest of a large file that is no demo is not
  // read.
  while (ok) {
    const size_t size = std::fread(block, 1, sizeof block, file);
    if (size == 0) break;
    ok = reader.Feed(std::string_view(block, size));
  }
  const bool read_error = std::ferror(file) != 0;
  // Saved before fclose, which may change errno.
  const int read_errno = errno;
  std::fclose(file);
  // Without this test a file whose reading broke off at a line end could pass as a shorter demo. A
  // fault already found in the text is told first.
  if (ok && read_error) {
    *error = path + ": cannot read: " + ErrorText(read_errno);
    return false;
  }
  if (ok && reader.Finish(demo)) return true;
  *error = reader.error();
  return false;
}

// Applies, in order, the events due by `frame`; where several share a frame, the last of each kind
// wins. next_ only moves forward, so going back needs a new player. After "120 clock 1000", frame
// 179 gives 1000 + 59 / 60 = 1000 and frame 180 gives 1001.
void DemoPlayer::Seek(int64_t frame) {
  while (next_ < demo_.events.size() && demo_.events[next_].frame <= frame) {
    const DemoEvent& event = demo_.events[next_++];
    if (event.kind == DemoEvent::Keys) {
      input_ = event.input;
    } else {
      clock_frame_ = event.frame;
      clock_seconds_ = event.seconds;
    }
  }
  seconds_ = DemoClockAt(clock_frame_, clock_seconds_, frame);
}

DemoRecorder::DemoRecorder(std::FILE* file, std::string path, const std::string& version,
                           const DemoScores& scores, size_t memory_limit)
    : file_(file), path_(std::move(path)), memory_limit_(memory_limit) {
  // Takes the whole limit at once, so that appending during the game need not move the text.
  if (file_ == nullptr) text_.reserve(memory_limit_);
  WriteHeader(version, scores);
}

// Clearing have_input_ and have_clock_ makes the next Record write both a clock line and a keys
// line. Clearing the error lets a recording that hit its limit be used again.
void DemoRecorder::StartAgain(const std::string& version, const DemoScores& scores) {
  text_.clear();  // its storage stays
  write_error_ = 0;
  last_input_ = {};
  have_input_ = false;
  last_line_frame_ = -1;
  have_clock_ = false;
  clock_frame_ = 0;
  clock_seconds_ = 0;
  WriteHeader(version, scores);
}

void DemoRecorder::WriteHeader(const std::string& version, const DemoScores& scores) {
  char line[DEMO_MAX_LINE + 16];
  Write("rungs-demo 1\n");
  std::snprintf(line, sizeof line, "version %s\n", version.c_str());
  Write(line);
  std::snprintf(line, sizeof line, "scores %d %d %d %d %d\n", scores[0], scores[1], scores[2],
                scores[3], scores[4]);
  Write(line);
  // Sets kept_size_ to the end of these lines, so a later failure cuts the file back no further
  // than this.
  Flush();
}

DemoRecorder::~DemoRecorder() {
  // file_ is null after Finish or Fail, so the file is not closed twice. Without Finish the demo
  // simply has no quit line.
  if (file_ != nullptr) std::fclose(file_);
}

bool DemoRecorder::Healthy(std::string* reason) const {
  if (write_error_ == 0) return true;
  *reason = ErrorText(write_error_);
  return false;
}

void DemoRecorder::Write(const char* line) {
  if (file_ == nullptr) {
    // A null file_ means either text in memory or a file that Fail has closed; the error tells
    // them apart. It also keeps a shorter line from slipping in after one that did not fit, which
    // would leave a gap.
    if (write_error_ != 0) return;
    if (text_.size() + std::strlen(line) > memory_limit_) {
      write_error_ = EFBIG;  // the text stays as it was: whole lines
    } else {
      text_ += line;
    }
  } else if (std::fputs(line, file_) == EOF) {
    Fail(errno);
  }
}

// What is flushed is whole lines: the file holds a demo up to here.
void DemoRecorder::Flush() {
  if (file_ == nullptr) return;
  if (std::fflush(file_) != 0) return Fail(errno);
  // Moved on only after the flush succeeded, since fputs may merely have filled the buffer. Fail
  // cuts the file to this size.
  kept_size_ = std::ftell(file_);
  kept_frame_ = last_line_frame_;
}

// A write failed (a full disk, a limit on the file's size): the file is
// closed and cut back to the whole lines flushed before, so it stays a demo
// that plays up to there; nothing more is written, and the game plays on.
void DemoRecorder::Fail(int error) {
  write_error_ = error;
  std::fclose(file_);  // what it still writes of its buffer is cut off below
  file_ = nullptr;
  std::error_code ignored;
  std::filesystem::resize_file(PathFromUtf8(path_), static_cast<uintmax_t>(kept_size_), ignored);
}

// Called once for each frame, in order. The clock line goes before the keys line of the same
// frame.
void DemoRecorder::Record(int64_t frame, const FrameInput& input, int64_t seconds) {
  if (write_error_ != 0) return;
  char line[64 + 16 * 12];
  // Writes a clock line only where the last one no longer predicts the clock. After "0 clock
  // 1000", frames 0 to 59 should read 1000 and frame 60 should read 1001; if 1001 already shows at
  // frame 58, "58 clock 1001" is written and counting starts anew from there.
  if (!have_clock_ || DemoClockAt(clock_frame_, clock_seconds_, frame) != seconds) {
    std::snprintf(line, sizeof line, "%" PRId64 " clock %" PRId64 "\n", frame, seconds);
    Write(line);
    last_line_frame_ = frame;
    have_clock_ = true;
    clock_frame_ = frame;
    clock_seconds_ = seconds;
  }
  // At the end of every second, a frame with no line of its own gets its
  // keys written again, so the demo reaches this far.
  const bool second_ends = (frame + 1) % DEMO_FLUSH_FRAMES == 0;
  // With X held since frame 10 and no line after it, frame 59 gets "59 X", as (59 + 1) % 60 is 0.
  // A clock line written just above already reaches this frame, so it makes the repeat needless.
  if (!have_input_ || !SameInput(input, last_input_) || (second_ends && last_line_frame_ < frame)) {
    const int length = std::snprintf(line, sizeof line, "%" PRId64 " ", frame);
    AppendKeys(input, line + length, sizeof line - length);
    Write(line);
    last_line_frame_ = frame;
    have_input_ = true;
    last_input_ = input;
  }
  // By now this frame has a line, so Flush records it as kept_frame_.
  if (second_ends) Flush();
}

bool DemoRecorder::CopyUpTo(int64_t frame, std::string* out) const {
  if (file_ != nullptr || write_error_ != 0) return false;
  out->assign(text_);
  // The extra line goes to `out` alone, so text_ and the recording go on unchanged. If the last
  // line is at frame 130 and `frame` is 150, the keys still held are written again at 150.
  if (last_line_frame_ < frame) {  // the demo reaches `frame` with a line of its own
    char line[64 + 16 * 12];
    const int length = std::snprintf(line, sizeof line, "%" PRId64 " ", frame);
    AppendKeys(last_input_, line + length, sizeof line - length);
    out->append(line);
  }
  return true;
}

bool DemoRecorder::Finish(int64_t quit_frame, std::string* reason) {
  if (write_error_ == 0) {
    char line[64];
    std::snprintf(line, sizeof line, "%" PRId64 " quit\n", quit_frame);
    Write(line);
    // Flushed before closing, while Fail can still cut a half-written quit line off the file.
    if (file_ != nullptr && std::fflush(file_) != 0) Fail(errno);
  }
  if (file_ != nullptr) {
    if (std::fclose(file_) != 0) write_error_ = errno;
    file_ = nullptr;
  }
  if (write_error_ == 0) return true;
  *reason = ErrorText(write_error_);
  // A recording in memory given no path has no file to describe, so its reason stands alone.
  if (!path_.empty()) {
    *reason += kept_frame_ < 0 ? " (it holds no frame)"
                               : " (it plays up to frame " + std::to_string(kept_frame_) + ")";
  }
  return false;
}
