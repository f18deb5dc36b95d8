// SDL_mixer linked with the program (Windows, the page): there is nothing to
// load before it is used.
#include "platform/sdl/sound_decoder.h"

void LoadMixerLibrary() {}
