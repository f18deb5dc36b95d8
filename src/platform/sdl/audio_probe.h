// What the tests read of the SDL backend's sound beyond the probe's door.
#pragma once

// How many of a sound's playback buffers are playing.
int PlayingBuffers(int sound);
// The mixer's volume (0 to 128) of a sound's first playback buffer, as
// the last start of it set it; -1 for a sound that does not play.
int ChannelVolume(int sound);
