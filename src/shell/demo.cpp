#include "shell/demo.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

namespace {

constexpr std::string_view kHeader = "rungs-demo 1";

// A demo key name: a keyboard scan code, or a bit of pad 1.
struct KeyName {
  const char* name;
  int scan_code;  // -1 for a pad control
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
  size_t end = 0;
  while (end < s->size() && (*s)[end] != ' ' && (*s)[end] != '\t') ++end;
  std::string_view word = s->substr(0, end);
  s->remove_prefix(end);
  return word;
}

template <typename Int>
bool ParseInt(std::string_view word, Int* value) {
  if (word.empty()) return false;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *value);
  return ec == std::errc() && end == word.data() + word.size();
}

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

bool SameInput(const FrameInput& a, const FrameInput& b) {
  return a.pad1_bits == b.pad1_bits && std::memcmp(a.keys, b.keys, sizeof a.keys) == 0;
}

void AppendKeys(const FrameInput& input, std::string* out) {
  bool any = false;
  for (const KeyName& key : kKeyNames) {
    const bool held =
        key.scan_code >= 0 ? input.keys[key.scan_code] != 0 : (input.pad1_bits & key.pad_bit) != 0;
    if (!held) continue;
    if (any) out->push_back('+');
    out->append(key.name);
    any = true;
  }
  if (!any) out->push_back('-');
}

}  // namespace

bool ParseDemo(const std::string& text, const std::string& path, Demo* demo, std::string* error) {
  *demo = Demo{};
  std::istringstream lines(text);
  std::string line;
  int line_number = 0;
  bool have_header = false;
  int last_frame = -1;
  auto fail = [&](const std::string& what) {
    *error = path + ":" + std::to_string(line_number) + ": " + what;
    return false;
  };

  while (std::getline(lines, line)) {
    ++line_number;
    std::string_view rest = line;
    if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
      rest = rest.substr(0, hash);
    }
    rest = Trim(rest);
    if (rest.empty()) continue;
    if (!have_header) {
      if (rest != kHeader) return fail("not a demo: the first line must be \"rungs-demo 1\"");
      have_header = true;
      continue;
    }
    if (demo->quit_frame >= 0) return fail("nothing may follow \"quit\"");

    const std::string_view frame_word = NextWord(&rest);
    int frame = 0;
    if (!ParseInt(frame_word, &frame) || frame < 0) {
      return fail("expected a frame number, found \"" + std::string(frame_word) + "\"");
    }
    if (frame < last_frame) return fail("frame " + std::to_string(frame) + " goes back in time");

    const std::string_view what = NextWord(&rest);
    DemoEvent event;
    event.frame = frame;
    if (what == "quit") {
      demo->quit_frame = frame;
    } else if (what == "clock") {
      const std::string_view seconds_word = NextWord(&rest);
      event.kind = DemoEvent::Clock;
      if (!ParseInt(seconds_word, &event.seconds) || event.seconds < 0) {
        return fail("expected clock seconds, found \"" + std::string(seconds_word) + "\"");
      }
      demo->events.push_back(event);
    } else if (what.empty()) {
      return fail("expected keys, \"clock\" or \"quit\" after the frame number");
    } else {
      std::string bad_name;
      if (!ParseKeys(what, &event.input, &bad_name)) {
        return fail("unknown key \"" + bad_name + "\"");
      }
      demo->events.push_back(event);
    }
    if (!Trim(rest).empty()) return fail("unexpected \"" + std::string(Trim(rest)) + "\"");
    last_frame = frame;
  }
  if (!have_header) {
    line_number = 1;
    return fail("not a demo: the first line must be \"rungs-demo 1\"");
  }
  demo->last_frame = demo->quit_frame >= 0 ? demo->quit_frame - 1 : last_frame;
  return true;
}

bool LoadDemo(const std::string& path, Demo* demo, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = path + ":0: cannot open: " + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  return ParseDemo(text.str(), path, demo, error);
}

void DemoPlayer::Seek(int frame) {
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

DemoRecorder::DemoRecorder() {
  text_.reserve(1 << 20);
  text_.append(kHeader);
  text_.append("\n");
}

void DemoRecorder::Record(int frame, const FrameInput& input, int64_t seconds) {
  if (!have_clock_ || DemoClockAt(clock_frame_, clock_seconds_, frame) != seconds) {
    text_ += std::to_string(frame) + " clock " + std::to_string(seconds) + "\n";
    have_clock_ = true;
    clock_frame_ = frame;
    clock_seconds_ = seconds;
  }
  if (!have_input_ || !SameInput(input, last_input_)) {
    text_ += std::to_string(frame) + " ";
    AppendKeys(input, &text_);
    text_ += "\n";
    have_input_ = true;
    last_input_ = input;
  }
}

bool DemoRecorder::Finish(const std::string& path, int quit_frame) {
  text_ += std::to_string(quit_frame) + " quit\n";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text_.data(), 1, text_.size(), file) == text_.size();
  return std::fclose(file) == 0 && written;
}
