// The start-up question in a window of the game's own, drawn with a face
// that has the text's glyphs. 1 yes, 0 no, -1 when there is no display to
// ask on or no such face.
#pragma once

int AskInOwnWindow(const char* caption, const char* text);
