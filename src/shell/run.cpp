#include "shell/run.h"

#include <cstdio>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "shell/assets.h"
#include "shell/demo.h"
#include "shell/frame_loop.h"
#include "shell/game_state.h"
#include "shell/options.h"
#include "shell/trace.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitPlatform = 1;

constexpr const char* kQuestionCaption = "フルスクリーン確認";
constexpr const char* kQuestionText = "フルスクリーンにしますか？";

// No gives a window; so does a desktop where the question cannot be shown.
int ChooseWindowed(const Options& options) {
  if (options.headless || !options.timedemo_path.empty() || options.windowed) return 1;
  if (options.fullscreen) return 0;
  const int answer = AskYesNo(kQuestionCaption, kQuestionText);
  return answer == 1 ? 0 : 1;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "rungs: %s\n", message.c_str());
  return kExitUsage;
}

}  // namespace

int RunProgram(int argc, const char* const* argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "rungs: %s\n\n%s", error.c_str(), UsageText());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("rungs %s\n", RUNGS_VERSION);
    return 0;
  }

  const bool timedemo = !options.timedemo_path.empty();
  const bool headless = options.headless || timedemo;
  std::optional<Demo> demo;
  const std::string& demo_path = timedemo ? options.timedemo_path : options.playdemo_path;
  if (!demo_path.empty()) {
    demo.emplace();
    if (!LoadDemo(demo_path, &*demo, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return kExitUsage;
    }
  }

  TraceWriter trace;
  if (!options.trace_path.empty() && !trace.Open(options.trace_path)) {
    return Fail("cannot write the trace " + options.trace_path);
  }

  first_stage_index = options.stage > 0 ? options.stage - 1 : 0;
  ResetGame();

  PlatformConfig config;
  config.headless = headless;
  config.integer_scale = options.integer_scale;
  ConfigurePlatform(config);

  SetFullScreenResolutionPolicy(1);
  ChangeWindowMode(ChooseWindowed(options));
  if (PlatformInit() != 0) {
    PlatformEnd();
    return kExitPlatform;
  }
  SetGraphicsMode(SCREEN_WIDTH, SCREEN_HEIGHT, 32, 60);
  SetDrawTargetBackBuffer(DRAW_TARGET_BACK_BUFFER);
  LoadAssets();

  std::optional<DemoPlayer> player;
  if (demo) player.emplace(*demo);
  std::optional<DemoRecorder> recorder;
  if (!options.record_path.empty()) recorder.emplace();

  const double start_seconds = GetMonotonicSeconds();
  int frame = 0;
  bool trace_ok = true;
  for (;; ++frame) {
    const bool scripted = player && frame <= demo->last_frame;
    if (scripted) {
      player->Seek(frame);
      SetScriptedInput(&player->input());
      SetScriptedClock(true, player->seconds());
      if (frame == demo->quit_frame) RequestQuit();
    } else if (player) {
      if (headless) break;  // a headless run ends with its demo
      SetScriptedInput(nullptr);
      SetScriptedClock(false, 0);
      if (frame == demo->quit_frame) RequestQuit();
    }
    if (recorder && !scripted) {
      // The clock is read once per frame, so the demo holds what the game saw.
      SetScriptedClock(false, 0);
      SetScriptedClock(true, GetCalendarSeconds());
    }

    if (!RunFrame()) break;

    if (recorder) recorder->Record(frame, GetFrameInput(), GetCalendarSeconds());
    if (trace_ok && !options.trace_path.empty()) trace_ok = trace.WriteFrame(frame);
    for (const Screenshot& shot : options.screenshots) {
      if (shot.frame == frame && SaveScreenshot(shot.path.c_str()) != 0) {
        std::fprintf(stderr, "rungs: cannot save the screenshot %s\n", shot.path.c_str());
      }
    }
  }
  const double seconds = GetMonotonicSeconds() - start_seconds;
  PlatformEnd();

  int exit_code = 0;
  if (!trace.Close() || !trace_ok) exit_code = Fail("cannot write the trace " + options.trace_path);
  if (recorder && !recorder->Finish(options.record_path, frame)) {
    exit_code = Fail("cannot write the demo " + options.record_path);
  }
  if (timedemo) {
    std::printf("%d frames, %.3f seconds, %.1f frames per second\n", frame, seconds,
                seconds > 0 ? frame / seconds : 0.0);
  }
  return exit_code;
}
