// The demo format: parsing, faults with their line, recording and playback.
#include "shell/demo.h"

#include <gtest/gtest.h>

namespace {

TEST(DemoParse, ReadsKeysClockAndQuit) {
  const std::string text =
      "# a comment line\n"
      "\n"
      "rungs-demo 1\n"
      "0 clock 1700000000   # the calendar at frame 0\n"
      "0 -\n"
      "10 X+RIGHT+PAD_3\n"
      "12 NUM4\n"
      "120 clock 5\n"
      "200 quit\n";
  Demo demo;
  std::string error;
  ASSERT_TRUE(ParseDemo(text, "d.demo", &demo, &error)) << error;
  EXPECT_EQ(demo.quit_frame, 200);
  EXPECT_EQ(demo.last_frame, 199);

  DemoPlayer player(demo);
  player.Seek(0);
  EXPECT_EQ(player.seconds(), 1700000000);
  for (int frame = 1; frame <= 11; ++frame) player.Seek(frame);
  EXPECT_EQ(player.input().keys[SCAN_X], 1);
  EXPECT_EQ(player.input().keys[SCAN_RIGHT], 1);
  EXPECT_EQ(player.input().pad1_bits, PAD_BUTTON_3);
  player.Seek(12);
  EXPECT_EQ(player.input().keys[SCAN_X], 0);
  EXPECT_EQ(player.input().keys[SCAN_NUMPAD4], 1);
  for (int frame = 13; frame <= 119; ++frame) player.Seek(frame);
  EXPECT_EQ(player.seconds(), 1700000001);  // one second per 60 frames
  player.Seek(120);
  EXPECT_EQ(player.seconds(), 5);
  player.Seek(180);
  EXPECT_EQ(player.seconds(), 6);
}

TEST(DemoParse, FaultsNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"", "d.demo:1: not a demo: the first line must be \"rungs-demo 1\""},
      {"rungs-demo 2\n", "d.demo:1: not a demo: the first line must be \"rungs-demo 1\""},
      {"rungs-demo 1\n0 -\nten X\n", "d.demo:3: expected a frame number, found \"ten\""},
      {"rungs-demo 1\n0 JUMP\n", "d.demo:2: unknown key \"JUMP\""},
      {"rungs-demo 1\n0 X+\n", "d.demo:2: unknown key \"\""},
      {"rungs-demo 1\n5 X\n4 -\n", "d.demo:3: frame 4 goes back in time"},
      {"rungs-demo 1\n5 quit\n6 X\n", "d.demo:3: nothing may follow \"quit\""},
      {"rungs-demo 1\n5 clock soon\n", "d.demo:2: expected clock seconds, found \"soon\""},
      {"rungs-demo 1\n5\n",
       "d.demo:2: expected keys, \"clock\" or \"quit\" after the frame number"},
      {"rungs-demo 1\n5 X Y\n", "d.demo:2: unexpected \"Y\""},
      {"rungs-demo 1\n-1 X\n", "d.demo:2: expected a frame number, found \"-1\""},
  };
  for (const Case& c : cases) {
    Demo demo;
    std::string error;
    EXPECT_FALSE(ParseDemo(c.text, "d.demo", &demo, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(DemoParse, MissingFileIsAFault) {
  Demo demo;
  std::string error;
  EXPECT_FALSE(LoadDemo("/nonexistent/x.demo", &demo, &error));
  EXPECT_EQ(error.rfind("/nonexistent/x.demo:0: cannot open", 0), 0u) << error;
}

TEST(DemoRecord, WritesChangesOnlyAndReadsBackTheSameInput) {
  DemoRecorder recorder;
  FrameInput none{};
  FrameInput right{};
  right.keys[SCAN_RIGHT] = 1;
  right.pad1_bits = PAD_BUTTON_3;
  for (int frame = 0; frame < 110; ++frame) {
    // The real clock ticks at frame 30 and again at frame 60.
    const int64_t seconds = 50 + (frame >= 30) + (frame >= 60);
    recorder.Record(frame, frame >= 5 && frame < 8 ? right : none, seconds);
  }
  const std::string expected =
      "rungs-demo 1\n"
      "0 clock 50\n"
      "0 -\n"
      "5 RIGHT+PAD_3\n"
      "8 -\n"
      "30 clock 51\n"
      "60 clock 52\n";
  EXPECT_EQ(recorder.text(), expected);

  Demo demo;
  std::string error;
  ASSERT_TRUE(ParseDemo(recorder.text() + "110 quit\n", "r.demo", &demo, &error)) << error;
  DemoPlayer player(demo);
  for (int frame = 0; frame < 110; ++frame) {
    player.Seek(frame);
    EXPECT_EQ(player.input().keys[SCAN_RIGHT], frame >= 5 && frame < 8) << frame;
    EXPECT_EQ(player.seconds(), 50 + (frame >= 30) + (frame >= 60)) << frame;
  }
}

}  // namespace
