// The demo format: parsing, faults with their line, recording and playback.
#include "shell/demo.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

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
      {"rungs-demo 1\n5 clock soon\n",
       "d.demo:2: expected clock seconds from 0 to 253402300799, found \"soon\""},
      {"rungs-demo 1\n0 clock 9223372036854775807\n600 -\n",
       "d.demo:2: expected clock seconds from 0 to 253402300799, found \"9223372036854775807\""},
      {"rungs-demo 1\n0 clock 253402300800\n",
       "d.demo:2: expected clock seconds from 0 to 253402300799, found \"253402300800\""},
      {"rungs-demo 1\n2147483648 quit\n",
       "d.demo:2: frame 2147483648 is past the last frame a demo can have (2147483647)"},
      {"rungs-demo 1\n99999999999999999999 -\n",
       "d.demo:2: expected a frame number, found \"99999999999999999999\""},
      {"rungs-demo 1\n0 -\n# \xff\n", "d.demo:3: not UTF-8 text"},
      {"rungs-demo 1\n# \xc3\n", "d.demo:2: not UTF-8 text"},          // cut short
      {"rungs-demo 1\n# \xc0\xaf\n", "d.demo:2: not UTF-8 text"},      // overlong '/'
      {"rungs-demo 1\n# \xed\xa0\x80\n", "d.demo:2: not UTF-8 text"},  // a surrogate
      {"rungs-demo 1\n5\n",
       "d.demo:2: expected keys, \"clock\" or \"quit\" after the frame number"},
      {"rungs-demo 1\n5 X Y\n", "d.demo:2: unexpected \"Y\""},
      {"rungs-demo 1\n-1 X\n", "d.demo:2: expected a frame number, found \"-1\""},
      {"rungs-demo 1\nversion\n", "d.demo:2: expected a version after \"version\""},
      {"rungs-demo 1\nversion 1.0 2.0\n", "d.demo:2: unexpected \"2.0\""},
      {"rungs-demo 1\nversion 1\nversion 1\n", "d.demo:3: a second \"version\" line"},
      {"rungs-demo 1\n0 -\nscores 0 0 0 0 0\n", "d.demo:3: \"scores\" after the first frame"},
      {"rungs-demo 1\nscores 500 400 300 200\n",
       "d.demo:2: expected five scores from 0 to 2147483647, found \"\""},
      {"rungs-demo 1\nscores 500 400 300 200 -100\n",
       "d.demo:2: expected five scores from 0 to 2147483647, found \"-100\""},
      {"rungs-demo 1\nscores 2147483648 0 0 0 0\n",
       "d.demo:2: expected five scores from 0 to 2147483647, found \"2147483648\""},
      {"rungs-demo 1\nscores 100 200 0 0 0\n", "d.demo:2: the scores are not best first"},
      {"rungs-demo 1\nscores 0 0 0 0 0 0\n", "d.demo:2: unexpected \"0\""},
  };
  for (const Case& c : cases) {
    Demo demo;
    std::string error;
    EXPECT_FALSE(ParseDemo(c.text, "d.demo", &demo, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// Garbage is turned away at the line it is on, before anything after it is
// looked at: a NUL byte at once, a line at its 1025th byte.
TEST(DemoParse, GarbageStopsTheReadingAtOnce) {
  const std::string nul = std::string("rungs-demo 1\n0 -\n1 X") + '\0' + "\n2 -\n";
  const std::string long_line = "rungs-demo 1\n#" + std::string(1024, 'a') + "\n0 -\n";
  const std::string longest_line = "rungs-demo 1\n#" + std::string(1023, 'a') + "\n0 -\n";
  Demo demo;
  std::string error;
  EXPECT_FALSE(ParseDemo(nul, "d.demo", &demo, &error));
  EXPECT_EQ(error, "d.demo:3: not a text file (a NUL byte)");
  EXPECT_FALSE(ParseDemo(long_line, "d.demo", &demo, &error));
  EXPECT_EQ(error, "d.demo:2: line too long (more than 1024 bytes)");
  EXPECT_TRUE(ParseDemo(longest_line, "d.demo", &demo, &error)) << error;

  DemoReader reader("d.demo");
  EXPECT_FALSE(reader.Feed(std::string(1, '\0')));
  EXPECT_FALSE(reader.Feed("rungs-demo 1\n"));  // nothing more is taken after a fault
  EXPECT_EQ(reader.error(), "d.demo:1: not a text file (a NUL byte)");
}

// The largest frame and clock a demo can hold, and the clock's rule there.
TEST(DemoParse, LimitsOfFramesAndClock) {
  const std::string text =
      "rungs-demo 1\n"
      "# caf\xc3\xa9 \xe6\x99\x82\xe8\xa8\x88 \xf0\x9f\x95\x90\n"  // UTF-8 comments are fine
      "0 clock 253402300799\n"
      "2147483647 quit\n";
  Demo demo;
  std::string error;
  ASSERT_TRUE(ParseDemo(text, "d.demo", &demo, &error)) << error;
  EXPECT_EQ(demo.quit_frame, DEMO_MAX_FRAME);
  EXPECT_EQ(demo.last_frame, DEMO_MAX_FRAME - 1);
  DemoPlayer player(demo);
  player.Seek(DEMO_MAX_FRAME);
  EXPECT_EQ(player.seconds(), DEMO_MAX_CLOCK_SECONDS + DEMO_MAX_FRAME / 60);
}

// Pieces of any size give the same demo as the whole text.
TEST(DemoParse, PiecesReadAsTheWhole) {
  const std::string text = "rungs-demo 1\r\n0 clock 7\r\n3 X+UP\r\n9 quit";
  Demo whole, pieces;
  std::string error;
  ASSERT_TRUE(ParseDemo(text, "d.demo", &whole, &error)) << error;
  DemoReader reader("d.demo");
  for (const char c : text) ASSERT_TRUE(reader.Feed(std::string_view(&c, 1)));
  ASSERT_TRUE(reader.Finish(&pieces)) << reader.error();
  ASSERT_EQ(pieces.events.size(), whole.events.size());
  EXPECT_EQ(pieces.quit_frame, 9);
  EXPECT_EQ(pieces.events[1].frame, 3);
  EXPECT_EQ(pieces.events[1].input.keys[SCAN_UP], 1);
}

TEST(DemoParse, FilesThatCannotBeReadAreFaults) {
  Demo demo;
  std::string error;
  EXPECT_FALSE(LoadDemo("/nonexistent/x.demo", &demo, &error));
  EXPECT_EQ(error, "/nonexistent/x.demo: no such file or directory");
  EXPECT_FALSE(LoadDemo("/", &demo, &error));
  EXPECT_EQ(error, "/: is a directory");
}

TEST(DemoParse, ReadsTheVersionAndTheStartingTable) {
  const std::string text =
      "rungs-demo 1\n"
      "scores 5000 5000 1200 0 0  # equal scores are allowed\n"
      "version 1.0.0\n"
      "0 -\n";
  Demo demo;
  std::string error;
  ASSERT_TRUE(ParseDemo(text, "d.demo", &demo, &error)) << error;
  EXPECT_EQ(demo.version, "1.0.0");
  EXPECT_EQ(demo.scores, (DemoScores{5000, 5000, 1200, 0, 0}));
  ASSERT_TRUE(ParseDemo("rungs-demo 1\n0 -\n", "d.demo", &demo, &error)) << error;
  EXPECT_EQ(demo.version, "");
  EXPECT_EQ(demo.scores, DemoScores{});
}

TEST(DemoRecord, WritesChangesOnlyAndReadsBackTheSameInput) {
  DemoRecorder recorder(nullptr, "", "9.9.9", {3000, 100, 0, 0, 0}, 1 << 16);
  FrameInput none{};
  FrameInput right{};
  right.keys[SCAN_RIGHT] = 1;
  right.pad1_bits = PAD_BUTTON_3;
  auto record = [&] {
    for (int frame = 0; frame < 110; ++frame) {
      // The real clock ticks at frame 30 and again at frame 60.
      const int64_t seconds = 50 + (frame >= 30) + (frame >= 60);
      recorder.Record(frame, frame >= 5 && frame < 8 ? right : none, seconds);
    }
  };
  record();
  const std::string expected =
      "rungs-demo 1\n"
      "version 9.9.9\n"
      "scores 3000 100 0 0 0\n"
      "0 clock 50\n"
      "0 -\n"
      "5 RIGHT+PAD_3\n"
      "8 -\n"
      "30 clock 51\n"
      "59 -\n"  // the end of a second without a line of its own
      "60 clock 52\n";
  EXPECT_EQ(recorder.text(), expected);
  // Started again (a replay watched, sought back to its start), it writes
  // the same demo afresh.
  recorder.StartAgain("9.9.9", {3000, 100, 0, 0, 0});
  record();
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

// Records `frames` frames of keys that change every 7 frames into `path`,
// in a child process whose files may grow to `limit` bytes at most (a disk
// that fills during the game). The child exits 0 when Finish failed with
// "file too large", 1 when it succeeded, 2 when the first line already could
// not be written.
int RecordWithSizeLimit(const std::string& path, rlim_t limit, int frames) {
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
    const rlimit size = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &size);
    DemoRecorder recorder(std::fopen(path.c_str(), "wb"), path, "1.0.0", {});
    std::string reason;
    if (!recorder.Healthy(&reason)) _exit(2);
    FrameInput right{};
    right.keys[SCAN_RIGHT] = 1;
    for (int frame = 0; frame < frames; ++frame) {
      recorder.Record(frame, frame / 7 % 2 ? right : FrameInput{}, 1700000000);
    }
    const bool finished = recorder.Finish(frames, &reason);
    std::fprintf(stderr, "%s\n", reason.c_str());
    _exit(finished ? 1 : reason.starts_with("file too large (it plays up to frame ") ? 0 : 3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A disk that fills during a game leaves the whole lines written before it:
// a demo that plays up to there, never a half line.
TEST(DemoRecord, AFullDiskLeavesADemoThatPlaysUpToItsLastWholeSecond) {
  const std::string path = ::testing::TempDir() + "full_disk.demo";
  ASSERT_EQ(RecordWithSizeLimit(path, 4096, 6000), 0);
  Demo demo;
  std::string error;
  ASSERT_TRUE(LoadDemo(path, &demo, &error)) << error;
  EXPECT_EQ(demo.quit_frame, -1);
  EXPECT_GT(demo.last_frame, 60);
  EXPECT_EQ((demo.last_frame + 1) % DEMO_FLUSH_FRAMES, 0) << "cut at a second's end";
  EXPECT_LE(std::filesystem::file_size(path), 4096u);

  // Room for nothing but part of the first lines: told at once.
  EXPECT_EQ(RecordWithSizeLimit(path, 5, 10), 2);
  // Room enough: the whole game, with its quit line.
  ASSERT_EQ(RecordWithSizeLimit(path, 1 << 20, 600), 1);
  ASSERT_TRUE(LoadDemo(path, &demo, &error)) << error;
  EXPECT_EQ(demo.quit_frame, 600);
  std::filesystem::remove(path);
}

}  // namespace
