// The names of a pad's buttons as the pad itself prints them: an Xbox-style
// pad's A, B, X and Y, a PlayStation-style pad's cross, circle, square and
// triangle, a Nintendo-style pad's letters where Nintendo puts them.
#pragma once

#include <SDL.h>

enum class PadStyle { Xbox, PlayStation, Nintendo };

// The style of the names on a controller SDL reports as `type`; Xbox-style
// for those it cannot tell (most pads copy the Xbox's layout).
PadStyle PadStyleOf(SDL_GameControllerType type);

// The name of SDL's `button` on a pad of `style`, in capitals (at most 15
// letters). `labels`: SDL gives a Nintendo-style pad's buttons by the
// letters on them (its default) rather than by their places.
const char* ButtonName(SDL_GameControllerButton button, PadStyle style, bool labels = true);
