// Fuzz target for demos: any bytes are read as a demo file; a demo that
// reads is played through the real frame loop (headless, for a bounded number
// of frames) with its trace lines formatted, and its input recorded again and
// read back. Built with clang's libFuzzer (tools/run-fuzz).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/assets.h"
#include "core/game_state.h"
#include "flow/flow.h"
#include "platform/platform.h"
#include "platform/shell.h"
#include "shell/demo.h"
#include "shell/frame_loop.h"
#include "shell/trace.h"

namespace {

// Enough to leave the title and play a stage for half a minute.
constexpr int64_t kMaxFrames = 2000;

TraceWriter* trace = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (PlatformInit({.headless = true, .draw_pixels = false}) != 0) std::abort();
  LoadAssets();
  trace = new TraceWriter;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Demo demo;
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!ParseDemo(text, "fuzz.demo", &demo, &error)) {
    if (error.rfind("fuzz.demo:", 0) != 0) std::abort();  // every fault names the file
    return 0;
  }

  first_stage_index = 0;
  ResetGame();
  SetHighScores(demo.scores.data());
  DemoPlayer player(demo);
  DemoRecorder recorder(nullptr, "", demo.version.empty() ? "fuzz" : demo.version, demo.scores,
                        1 << 24);
  int64_t frame = 0;
  for (; frame <= demo.last_frame && frame < kMaxFrames; ++frame) {
    player.Seek(frame);
    SetScriptedInput(&player.input());
    SetScriptedClock(true, player.seconds());
    if (!RunFrame()) std::abort();
    trace->FormatFrame(frame);
    recorder.Record(frame, GetFrameInput(), GetCalendarSeconds());
  }
  SetScriptedInput(nullptr);

  // What was recorded reads back as a demo of the same length.
  std::string reason;
  if (!recorder.Finish(frame, &reason)) std::abort();
  Demo again;
  if (!ParseDemo(recorder.text(), "again.demo", &again, &error)) std::abort();
  if (again.last_frame != frame - 1) std::abort();
  return 0;
}
