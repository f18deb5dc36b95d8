// The frame loop of a desktop program: frames until the run is over. Each
// frame waits for its time in PresentFrame.
#include "platform/shell.h"

int RunFrames(FrameFunction frame, FinishFunction finish, void* context) {
  while (frame(context)) {
  }
  return finish(context);
}
