/*
 * Collects call records in order in one static log and gives them back by index. LogText first
 * copies its text into a shared arena and then goes through LogCall, so it can run into either
 * limit. ClearCallLog makes both stores reusable but keeps the overflow flag, so the warning is
 * printed once until ResetCallLog.
 */
#include "platform/common/call_log.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxCalls = 4096;
constexpr int kTextArenaSize = 64 * 1024;

// Fixed storage: nothing is allocated while the game runs.
struct CallLog {
  CallRecord calls[kMaxCalls];
  int call_count = 0;
  char text_arena[kTextArenaSize];
  int text_used = 0;
  bool overflow_reported = false;
};
CallLog call_log;

void ReportOverflow() {
  if (call_log.overflow_reported) return;
  call_log.overflow_reported = true;
  std::fprintf(stderr, "rungs: too many drawing calls in one frame; the trace misses some\n");
}

}  // namespace

void LogCall(const CallRecord& record) {
  if (call_log.call_count == kMaxCalls) return ReportOverflow();
  call_log.calls[call_log.call_count++] = record;
}

void LogText(const char* text, int x, int y, int font_size, int font, unsigned color) {
  const int size = static_cast<int>(std::strlen(text)) + 1;
  const char* copy = "";
  if (call_log.text_used + size <= kTextArenaSize) {
    std::memcpy(call_log.text_arena + call_log.text_used, text, size);
    copy = call_log.text_arena + call_log.text_used;
    call_log.text_used += size;
  } else {
    // LogCall still runs after this, so a text that does not fit is recorded with its position but
    // an empty string.
    ReportOverflow();
  }
  LogCall({CallKind::Text, copy, x, y, 0, 0.0, 0.0, font_size, 0, font, color});
}

void ClearCallLog() {
  // Only the counts go back to zero; new texts overwrite the old bytes, so text pointers from
  // earlier records must not be kept.
  call_log.call_count = 0;
  call_log.text_used = 0;
}

void ResetCallLog() {
  ClearCallLog();
  call_log.overflow_reported = false;
}

int GetCallCount() {
  return call_log.call_count;
}

const CallRecord& GetCall(int index) {
  static const CallRecord kNone = {CallKind::Image, "", 0, 0, 0, 0.0, 0.0, 0, 0, -1, 0};
  if (index < 0 || index >= call_log.call_count) return kNone;
  return call_log.calls[index];
}
