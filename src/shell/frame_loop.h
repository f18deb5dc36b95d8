// One iteration of the frame loop: present, messages, clear, input, the title
// screens, and the run.
#pragma once

#include "platform/shell.h"

// Runs one frame. Returns false when the loop must end (window closed or
// platform stopped); then no game logic of that iteration has run.
bool RunFrame();

// The two halves of RunFrame. ShowLastFrame presents the picture of the frame
// that ran last and reads the window's messages; RunGameFrame runs the game's
// frame. A replay watched runs frames without showing them (after
// DropFramePicture) or shows one again (ShowLastFrame alone). Both return
// false when the loop must end.
bool ShowLastFrame();
bool RunGameFrame();
// The game's frame alone, on the input of the frame, drawing into no
// picture of its own: RunGameFrame's after the picture is cleared, and a
// ghost's run before the first frame.
void StepGame();

// The scene the game shows now: a frame shows the one it begins on (for
// where the window's lines go), and its end the one it leaves (for the
// page's panel).
SceneShown SceneNow();
