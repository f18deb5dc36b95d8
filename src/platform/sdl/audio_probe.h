// What the tests read of the SDL backend's sound beyond the probe's door.
#pragma once

// How many of a sound's playback buffers are playing.
int PlayingBuffers(int sound);
