// The start-up question in a window of the game's own, drawn with a face
// that has the text's glyphs, on the display AskYesNo started. NotAsked when
// the display is not a real one or there is no such face.
#pragma once

#include "platform/shell.h"

Answer AskInOwnWindow(const char* caption, const char* text);
