#include "platform/common/call_log.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxCalls = 4096;
constexpr int kTextArenaSize = 64 * 1024;

CallRecord calls[kMaxCalls];
int call_count = 0;
char text_arena[kTextArenaSize];
int text_used = 0;
bool overflow_reported = false;

void ReportOverflow() {
  if (overflow_reported) return;
  overflow_reported = true;
  std::fprintf(stderr, "rungs: too many drawing calls in one frame; the trace misses some\n");
}

}  // namespace

void LogCall(const CallRecord& record) {
  if (call_count == kMaxCalls) return ReportOverflow();
  calls[call_count++] = record;
}

void LogText(const char* text, int x, int y, int font_size, int font, unsigned color) {
  const int size = static_cast<int>(std::strlen(text)) + 1;
  const char* copy = "";
  if (text_used + size <= kTextArenaSize) {
    std::memcpy(text_arena + text_used, text, size);
    copy = text_arena + text_used;
    text_used += size;
  } else {
    ReportOverflow();
  }
  LogCall({CallKind::Text, copy, x, y, 0, 0.0, 0.0, font_size, 0, font, color});
}

void ClearCallLog() {
  call_count = 0;
  text_used = 0;
}

int GetCallCount() {
  return call_count;
}

const CallRecord& GetCall(int index) {
  static const CallRecord kNone = {CallKind::Image, "", 0, 0, 0, 0.0, 0.0, 0, 0, -1, 0};
  if (index < 0 || index >= call_count) return kNone;
  return calls[index];
}
