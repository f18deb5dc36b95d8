// The page has no threads here: the sounds decode on the loader's queue,
// and work split in pieces runs one piece after the other.
#include "platform/sdl/loader.h"

JobQueue& SoundQueue() {
  return LoaderQueue();
}

JobQueue& PictureQueue() {
  return LoaderQueue();
}

void RunSideBySide(void (*work)(void* context, int piece), void* context, int pieces) {
  for (int i = 0; i < pieces; ++i) work(context, i);
}

int SideBySidePieces() {
  return 1;
}
