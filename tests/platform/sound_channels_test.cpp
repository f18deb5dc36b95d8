#include "platform/sdl/sound_channels.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct FakeMixer {
  std::set<int> playing;
  int Start(SoundChannels& channels, int sound) {
    const int channel = channels.PickChannel(sound, [this](int c) { return playing.count(c) > 0; });
    playing.insert(channel);
    return channel;
  }
};

TEST(SoundChannelsTest, EverySoundHasThreeChannelsOfItsOwn) {
  SoundChannels channels;
  EXPECT_EQ(channels.AddSound(), 0);
  EXPECT_EQ(channels.AddSound(), 1);
  EXPECT_EQ(channels.ChannelCount(), 2 * SOUND_BUFFERS);
  FakeMixer mixer;
  EXPECT_EQ(mixer.Start(channels, 1), 3);
  EXPECT_EQ(mixer.Start(channels, 0), 0);  // not taken by sound 1's playback
  EXPECT_EQ(mixer.Start(channels, 1), 4);
}

TEST(SoundChannelsTest, FourthStartRestartsTheOldestPlayback) {
  SoundChannels channels;
  channels.AddSound();
  FakeMixer mixer;
  EXPECT_EQ(mixer.Start(channels, 0), 0);
  EXPECT_EQ(mixer.Start(channels, 0), 1);
  EXPECT_EQ(mixer.Start(channels, 0), 2);
  EXPECT_EQ(mixer.Start(channels, 0), 0);  // the oldest
  EXPECT_EQ(mixer.Start(channels, 0), 1);  // now the oldest
  // A playback that has ended frees its buffer, even if it is not the oldest.
  mixer.playing.erase(0);
  EXPECT_EQ(mixer.Start(channels, 0), 0);
  EXPECT_EQ(mixer.Start(channels, 0), 2);
}

TEST(SoundChannelsTest, StoppedSoundStartsAgainFromItsFirstBuffer) {
  SoundChannels channels;
  channels.AddSound();
  FakeMixer mixer;
  mixer.Start(channels, 0);
  mixer.Start(channels, 0);
  mixer.playing.clear();  // StopSound halts all three
  EXPECT_EQ(mixer.Start(channels, 0), 0);
  EXPECT_EQ(mixer.Start(channels, 0), 1);
}

}  // namespace
