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

FramePacer pacer;

// With RUNGS_FRAME_LOG=path, the time of every shown frame is kept (in a
// buffer made at start-up) and the intervals are written there at the end.
constexpr int kMaxLoggedFrames = 1 << 16;
std::unique_ptr<double[]> shown_times;
int shown_count = 0;
std::string frame_log_path;

// Sleeps until shortly before `deadline`, then spins the last moment: a
// sleep may wake a little late, never early.
void WaitUntil(double deadline) {
  constexpr double kSpinTime = 0.0004;
  const double sleep = deadline - kSpinTime - GetMonotonicSeconds();
  if (sleep > 0) std::this_thread::sleep_for(std::chrono::duration<double>(sleep));
  while (GetMonotonicSeconds() < deadline) std::this_thread::yield();
}

}  // namespace

void StartPacing() {
  pacer.Start(GetMonotonicSeconds(), platform.retrace_wait);
  shown_count = 0;
  const char* path = std::getenv("RUNGS_FRAME_LOG");
  frame_log_path = path ? path : "";
  if (!frame_log_path.empty()) shown_times = std::make_unique<double[]>(kMaxLoggedFrames);
}

void ReanchorPacing() {
  pacer.Reanchor(GetMonotonicSeconds());
}

void PaceAndPresent() {
  if (pacer.WaitBefore(GetMonotonicSeconds()) > 0) WaitUntil(pacer.deadline());
  SDL_RenderPresent(platform.renderer);
  const double now = GetMonotonicSeconds();
  if (pacer.FrameShown(now)) {
    SDL_RenderSetVSync(platform.renderer, 0);
    platform.retrace_wait = false;
  }
  if (shown_times && shown_count < kMaxLoggedFrames) shown_times[shown_count++] = now;
}

void EndPacing() {
  if (!shown_times) return;
  if (FILE* file = std::fopen(frame_log_path.c_str(), "w")) {
    std::fprintf(file, "# milliseconds between shown frames, paced by the %s\n",
                 pacer.mode() == FramePacer::Mode::Retrace ? "retrace" : "timer");
    for (int i = 1; i < shown_count; ++i) {
      std::fprintf(file, "%.4f\n", (shown_times[i] - shown_times[i - 1]) * 1000);
    }
    std::fclose(file);
  } else {
    std::fprintf(stderr, "rungs: cannot write %s\n", frame_log_path.c_str());
  }
  shown_times.reset();
}
