// The desktops' window: the program scales the picture to the window's
// pixels itself (video.cpp) and SDL switches full screen, so there is
// nothing for the system to do here; the replay viewer's state and the
// program's lines for the player are lines over the picture.

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/sdl/platform_state.h"
#include "platform/sdl/system.h"

bool SystemScalesWindow() {
  return false;
}

bool SystemAsksBoardName() {
  return false;
}

void UseWholeScale(bool) {}

void ToggleSystemFullScreen() {}

bool SystemFullScreen() {
  return false;
}

void ShowViewer(const ViewerView& view) {
  if (!view.watching || !view.noted) return SetViewerLine(nullptr);
  char line[192];
  if (view.seeking >= 0) {
    std::snprintf(line, sizeof line, "SEEKING %d %%   FRAME %" PRId64 " / %" PRId64, view.seeking,
                  view.frame, view.last_frame);
  } else {
    std::snprintf(line, sizeof line, "FRAME %" PRId64 " / %" PRId64 "   SPEED %s%s", view.frame,
                  view.last_frame, view.speed, view.paused ? "   PAUSED" : "");
  }
  // Under it, how the viewer is worked with the device the player used last.
  const size_t length = std::strlen(line);
  line[length] = '\n';
  ViewerControlsLine(PadInUse(), line + length + 1, sizeof line - length - 1);
  SetViewerLine(line);
}

void ShowScreen(SceneShown screen) {
  SetOverlayScreen(screen);
}

void SetBoardLine(const char* text) {
  SetOverlayBoardLine(text);
}

void ShowBoardNote(const char* text) {
  ShowOverlayBoardNote(text);
}

void ShowStageTimes(const StageTimeRow* rows, int count) {
  SetOverlayStageTimes(rows, count);
}
