// Which mixer channel each start of a sound uses. Every sound owns
// SOUND_BUFFERS channels of its own, one per playback buffer: a start takes a
// buffer that is not playing, and when all of them are, it restarts the one
// started longest ago. Pure bookkeeping; the mixer says what still plays.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

class SoundChannels {
 public:
  // Adds a sound and returns its index; its channels follow those of the
  // sounds before it.
  int AddSound();
  int ChannelCount() const { return static_cast<int>(started_.size()); }
  static int FirstChannel(int sound) { return sound * SOUND_BUFFERS; }

  // The channel for the next start of `sound`; `playing(channel)` tells
  // whether a channel is still playing.
  template <class IsPlaying>
  int PickChannel(int sound, IsPlaying playing) {
    const int first = FirstChannel(sound);
    int pick = first;
    for (int c = first; c < first + SOUND_BUFFERS; ++c) {
      if (!playing(c)) {
        pick = c;
        break;
      }
      if (started_[c] < started_[pick]) pick = c;
    }
    started_[pick] = ++starts_;
    return pick;
  }

 private:
  std::vector<uint64_t> started_;  // per channel: the number of its last start
  uint64_t starts_ = 0;
};
