/*
 * Registers a sound by growing the channel table.
 */
#include "platform/sdl/sound_channels.h"

int SoundChannels::AddSound() {
  // Read before the resize, or the index comes out one too high.
  const int sound = ChannelCount() / SOUND_BUFFERS;
  started_.resize(started_.size() + SOUND_BUFFERS, 0);
  return sound;
}
