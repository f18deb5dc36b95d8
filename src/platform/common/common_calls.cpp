// The calls every backend makes the same way: colours, formatted text, the
// calendar clock (or a demo's in its place), the steady clock, and the stop
// signals.

#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "platform/platform.h"
#include "platform/shell.h"

namespace {

volatile std::sig_atomic_t stop_signal = 0;

void OnStopSignal(int number) {
  stop_signal = number;
}

struct ScriptedClock {
  bool enabled = false;
  int64_t seconds = 0;
};
ScriptedClock scripted_clock;

}  // namespace

unsigned MakeColor(int r, int g, int b) {
  return (static_cast<unsigned>(r & 0xFF) << 16) | (static_cast<unsigned>(g & 0xFF) << 8) |
         static_cast<unsigned>(b & 0xFF);
}

int DrawFormattedText(int x, int y, unsigned color, int font, const char* format, ...) {
  static char text[2048];
  va_list args;
  va_start(args, format);
  if (format) {
    std::vsnprintf(text, sizeof text, format, args);
  } else {
    text[0] = '\0';
  }
  va_end(args);
  return DrawTextWithFont(x, y, text, color, font);
}

void CatchStopSignals() {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
}

int StopSignal() {
  return stop_signal;
}

void SetScriptedClock(bool enabled, int64_t seconds) {
  scripted_clock = {enabled, seconds};
}

int64_t GetCalendarSeconds() {
  return scripted_clock.enabled ? scripted_clock.seconds : static_cast<int64_t>(std::time(nullptr));
}

double GetMonotonicSeconds() {
  using Seconds = std::chrono::duration<double>;
  return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
