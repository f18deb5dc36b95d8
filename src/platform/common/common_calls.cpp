// The calls every backend makes the same way: colours, formatted text, the
// calendar clock (or a demo's in its place), the steady clock, and the stop
// signals.

#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/common/call_log.h"
#include "platform/common/stop_signals.h"
#include "platform/platform.h"
#include "platform/shell.h"

namespace {

struct Calls {
  volatile std::sig_atomic_t stop_signal = 0;  // set by the signal handler
  volatile std::sig_atomic_t end_at_once = 0;  // a stop signal ends the program there and then
  bool scripted_clock = false;                 // a demo's clock stands in for the calendar
  int64_t scripted_seconds = 0;
  char formatted[2048] = {};  // the last formatted text
};
Calls calls;

void OnStopSignal(int number) {
  calls.stop_signal = number;
  if (calls.end_at_once) std::_Exit(128 + number);
}

}  // namespace

unsigned MakeColor(int r, int g, int b) {
  return (static_cast<unsigned>(r & 0xFF) << 16) | (static_cast<unsigned>(g & 0xFF) << 8) |
         static_cast<unsigned>(b & 0xFF);
}

int DrawFormattedText(int x, int y, unsigned color, int font, const char* format, ...) {
  char* text = calls.formatted;
  va_list args;
  va_start(args, format);
  if (format) {
    std::vsnprintf(text, sizeof calls.formatted, format, args);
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

void EndAtOnceOnStopSignal(bool at_once) {
  calls.end_at_once = at_once ? 1 : 0;
  if (at_once && calls.stop_signal != 0) std::_Exit(128 + calls.stop_signal);  // one came already
}

int StopSignal() {
  return calls.stop_signal;
}

void SetScriptedClock(bool enabled, int64_t seconds) {
  calls.scripted_clock = enabled;
  calls.scripted_seconds = seconds;
}

int64_t GetCalendarSeconds() {
  return calls.scripted_clock ? calls.scripted_seconds : static_cast<int64_t>(std::time(nullptr));
}

double GetMonotonicSeconds() {
  using Seconds = std::chrono::duration<double>;
  return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void DropFramePicture() {
  ClearCallLog();
}
