// The loader on a thread of its own, for the systems that have threads.
//
// SDL keeps a thread's error text in memory it frees by itself only for the
// threads it made: the loader's thread frees it when it ends (SDL_TLSCleanup).
#include <SDL.h>

#include "platform/sdl/loader.h"

JobQueue& LoaderQueue() {
  static JobQueue queue(JobQueue::Runner::OwnThread, [] { SDL_TLSCleanup(); });
  return queue;
}
