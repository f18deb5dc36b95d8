// Showing each frame at its time: 60 frames per wall-clock second.

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/sdl/frame_pacer.h"
#include "platform/sdl/platform_state.h"

namespace {

constexpr int kMaxLoggedFrames = 1 << 16;

struct PacingState {
  FramePacer pacer;
  // With RUNGS_FRAME_LOG=path, the time of every frame is kept (in a buffer
  // made at start-up) and the intervals are written there at the end, with
  // how many of the frames were shown.
  std::unique_ptr<double[]> frame_times;
  int frame_count = 0;
  int shown_count = 0;
  std::string frame_log_path;
};
PacingState pacing;

// Sleeps until shortly before `deadline`, then spins the last moment: a
// sleep may wake a little late, never early.
void WaitUntil(double deadline) {
  constexpr double kSpinTime = 0.0004;
  const double sleep = deadline - kSpinTime - GetMonotonicSeconds();
  if (sleep > 0) std::this_thread::sleep_for(std::chrono::duration<double>(sleep));
  while (GetMonotonicSeconds() < deadline) std::this_thread::yield();
}

// Sleeps until `deadline`, for a frame that is not shown: a late wake is
// caught up by the next frames.
void SleepUntil(double deadline) {
  const double sleep = deadline - GetMonotonicSeconds();
  if (sleep > 0) std::this_thread::sleep_for(std::chrono::duration<double>(sleep));
}

void WriteFrameLog() {
  if (FILE* file = std::fopen(pacing.frame_log_path.c_str(), "w")) {
    std::fprintf(file, "# milliseconds between frames, paced by the %s\n",
                 pacing.pacer.mode() == FramePacer::Mode::Retrace ? "retrace" : "timer");
    std::fprintf(file, "# frames shown: %d of %d\n", pacing.shown_count, pacing.frame_count);
    for (int i = 1; i < pacing.frame_count; ++i) {
      std::fprintf(file, "%.4f\n", (pacing.frame_times[i] - pacing.frame_times[i - 1]) * 1000);
    }
    std::fclose(file);
  } else {
    std::fprintf(stderr, "rungs: cannot write %s\n", pacing.frame_log_path.c_str());
  }
}

}  // namespace

void StartPacing() {
  pacing = {};
  pacing.pacer.Start(GetMonotonicSeconds(), platform.retrace_wait);
  const char* path = std::getenv("RUNGS_FRAME_LOG");
  pacing.frame_log_path = path ? path : "";
  if (!pacing.frame_log_path.empty()) {
    pacing.frame_times = std::make_unique<double[]>(kMaxLoggedFrames);
  }
}

void ReanchorPacing() {
  pacing.pacer.Reanchor(GetMonotonicSeconds());
}

void PaceAndPresent(bool show) {
  double now;
  if (show) {
    if (pacing.pacer.WaitBefore(GetMonotonicSeconds()) > 0) WaitUntil(pacing.pacer.deadline());
    SDL_RenderPresent(platform.renderer);
    ++platform.presents;
    now = GetMonotonicSeconds();
    if (pacing.pacer.FrameShown(now)) {
      SDL_RenderSetVSync(platform.renderer, 0);
      platform.retrace_wait = false;
    }
  } else {
    // The window keeps its picture; no retrace wait paces this frame.
    if (pacing.pacer.WaitBefore(GetMonotonicSeconds(), false) > 0) {
      SleepUntil(pacing.pacer.deadline());
    }
    now = GetMonotonicSeconds();
    pacing.pacer.FrameNotShown(now);
  }
  if (pacing.frame_times && pacing.frame_count < kMaxLoggedFrames) {
    pacing.frame_times[pacing.frame_count++] = now;
    pacing.shown_count += show;
  }
}

void EndPacing() {
  if (pacing.frame_times) WriteFrameLog();
  pacing = {};
}
