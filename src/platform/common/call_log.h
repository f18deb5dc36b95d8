// The drawing and sound calls of the current frame, kept for the trace
// writer. Fixed storage: nothing is allocated while the game runs.
#pragma once

#include "platform/probe.h"

// Appends a record. `name` must outlive the frame (an asset path); use
// LogText for a drawn text, which is copied.
void LogCall(const CallRecord& record);
void LogText(const char* text, int x, int y, int font_size, int font, unsigned color);
// Empties the log (at every PresentFrame).
void ClearCallLog();
// Empties the log and forgets that it overflowed: the platform's end.
void ResetCallLog();
