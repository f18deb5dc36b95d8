// The loader on a thread of its own, for the systems that have threads.
//
// SDL keeps a thread's error text in memory it frees by itself only for the
// threads it made: the loader's thread frees it when it ends (SDL_TLSCleanup).
#include <SDL.h>

#include <algorithm>
#include <thread>

#include "platform/sdl/loader.h"

JobQueue& LoaderQueue() {
  static JobQueue queue(JobQueue::Runner::OwnThread, [] { SDL_TLSCleanup(); });
  return queue;
}

JobQueue& SoundQueue() {
  static JobQueue queue(JobQueue::Runner::OwnThread, [] { SDL_TLSCleanup(); });
  return queue;
}

JobQueue& PictureQueue() {
  static JobQueue queue(JobQueue::Runner::OwnThread, [] { SDL_TLSCleanup(); });
  return queue;
}

void RunSideBySide(void (*work)(void* context, int piece), void* context, int pieces) {
  std::thread helpers[kMaxSideBySide];
  for (int i = 1; i < pieces && i < kMaxSideBySide; ++i) helpers[i] = std::thread(work, context, i);
  if (pieces > 0) work(context, 0);
  for (std::thread& helper : helpers) {
    if (helper.joinable()) helper.join();
  }
  for (int i = kMaxSideBySide; i < pieces; ++i) work(context, i);
}

int SideBySidePieces() {
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxSideBySide);
}
