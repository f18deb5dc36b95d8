// Games for a board as the program plays them, with no window and a board of
// the test's own (these functions stand in for the board's client): the
// keys are the player's, given frame by frame. What the board is sent is
// read back: the run's clock lines, the progress reports and the tickets
// asked for.
#include "shell/board_games.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/board.h"
#include "core/assets.h"
#include "core/game_state.h"
#include "flow/flow.h"
#include "platform/null/null_state.h"
#include "platform/probe.h"
#include "platform/shell.h"
#include "shell/demo.h"
#include "shell/frame_loop.h"
#include "shell/run.h"

namespace {

// --- The board: hands out its ticket some ticks after it is asked for one.

struct SentReport {
  int64_t last_frame;
  bool paused;
  std::string demo;
};

struct FakeBoard {
  int64_t clock = 1'234'567'890;
  int delay = 0;         // ticks (calls of TakeBoardTicket) before the ticket comes; < 0: never
  bool refuses = false;  // hands over the empty ticket at once: none is coming
  int asked = 0;         // tickets asked for
  int waiting = -1;      // ticks still to go for the ticket asked for; -1: none asked
  int polls = 0;         // calls of TakeBoardTicket
  std::vector<int64_t> asked_at;  // the frame under way when each was asked for
  std::vector<SentReport> reports;
  std::vector<std::string> runs;
  FrameInput* let_go = nullptr;  // the player's keys, let go of while the ticket is waited for
};
FakeBoard fake;
int64_t last_frame = -1;  // the frame that ran last, as the watch saw it

// The demo's last frame: the frame of its last line.
int64_t LastFrame(const std::string& demo) {
  Demo parsed;
  std::string error;
  EXPECT_TRUE(ParseDemo(demo, "report", &parsed, &error)) << error;
  return parsed.last_frame;
}

}  // namespace

void OpenBoard(const std::string&, const std::string&) {}
void AskBoardTicket() {
  ++fake.asked;
  fake.asked_at.push_back(last_frame + 1);  // the frame under way
  fake.waiting = fake.delay < 0 ? 1 << 30 : fake.delay;
}
bool TakeBoardTicket(BoardTicket* ticket) {
  ++fake.polls;
  if (fake.waiting < 0) return false;
  if (fake.refuses) {
    fake.waiting = -1;
    *ticket = {};
    return true;
  }
  if (fake.waiting > 0) {
    --fake.waiting;
    if (fake.let_go != nullptr && game.title_phase == TITLE_PHASE_INSTRUCTIONS) *fake.let_go = {};
    return false;
  }
  fake.waiting = -1;
  *ticket = {"T" + std::to_string(fake.asked), fake.clock};
  return true;
}
void ReportBoardProgress(const BoardTicket&, const std::string& demo, bool paused) {
  fake.reports.push_back({LastFrame(demo), paused, demo});
}
void OfferBoardRun(const BoardTicket&, const std::string& demo) {
  fake.runs.push_back(demo);
}
bool SubmitBoardRun(const std::string&, const std::string&, const std::string&, const std::string&,
                    std::string*) {
  return false;
}
void CloseBoard() {}
bool FetchBoardGhost(const std::string&, const std::string&, bool, BoardGhost*, std::string*) {
  return false;
}
bool TakeBoardLine(char*, size_t) {
  return false;
}
std::string BoardPlayerName() {
  return "Ada";
}

namespace {

// --- The player: X on the title after `title_wait` frames, X again on the
// instructions 30 frames later, then Left against the wall (stage 1's
// walkers take the lives) with X every second after 90 s, which leaves the
// game's end for the title. Frames are counted from the start of the
// recording under way.

struct Player {
  int64_t title_wait = 100;
  int64_t pause_at = -1;  // frames after the game's start: stands still for one frame
  int64_t stop_after_games = 1;
  // What the frames drew from the game's start on, for the games to be told
  // apart: every call's kind, name and place.
  std::vector<std::string> drawn;
  int64_t start = -1;  // the frame the game under way started (in_game came)
  int64_t games = 0;
  int64_t frames = 0;  // run in all
  FrameInput input{};
};

void PlayerFrame(int64_t frame, void* context) {
  Player& player = *static_cast<Player*>(context);
  last_frame = frame;
  ++player.frames;
  null_platform.still = false;
  if (game.in_game && player.start < 0) player.start = frame;
  if (player.start >= 0) {
    for (int i = 0; i < GetCallCount(); ++i) {
      const CallRecord& call = GetCall(i);
      player.drawn.push_back(std::to_string(static_cast<int>(call.kind)) + " " + call.name + " " +
                             std::to_string(call.x) + "," + std::to_string(call.y));
    }
  }
  int64_t next = frame + 1;
  if (player.start >= 0 && !game.in_game) {  // the game ended: the next recording starts at 0
    player.start = -1;
    next = 0;
    if (++player.games == player.stop_after_games) RequestQuit();
  }
  if (frame > 200'000) RequestQuit();  // a game that never ends
  player.input = {};
  if (player.start < 0) {
    const bool press = next == player.title_wait || next == player.title_wait + 30;
    player.input.keys[SCAN_X] = press ? 1 : 0;
  } else {
    const int64_t played = next - player.start;
    player.input.keys[SCAN_LEFT] = 1;
    player.input.keys[SCAN_X] = played > 90 * 60 && played % 60 == 0 ? 1 : 0;
    if (played == player.pause_at) null_platform.still = true;
  }
  SetScriptedInput(&player.input);
}

// Plays as `player` for the board; false when the program did not run.
bool Play(Player* player) {
  last_frame = -1;
  Options options;
  options.windowed = true;
  options.board_url = "http://board.test/";
  RunWatch watch;
  watch.frame_done = PlayerFrame;
  watch.context = player;
  SetScriptedInput(&player->input);
  RunWithOptions(options, &watch);
  SetScriptedInput(nullptr);
  return watch.ran;
}

void StartFake(int delay, int64_t clock) {
  fake = {};
  fake.delay = delay;
  fake.clock = clock;
}

// The clock lines of a demo: "FRAME clock SECONDS".
std::vector<std::string> ClockLines(const std::string& demo) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < demo.size()) {
    const size_t end = demo.find('\n', start);
    const std::string line = demo.substr(start, end - start);
    if (line.find(" clock ") != std::string::npos) lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The run's clock is set at the frame its game starts, on the ticket's
// second, and nowhere after; the title's clock runs from 0 before it (also
// where the title's clock at that frame is the ticket's second, which still
// gets its line). The ticket is asked for as the instructions appear, not
// on the title; the game's start, every 600 frames of play, a pause and its
// end, and the end with the whole run, are reported.
TEST(BoardGames, AnchorTheClockAtTheGamesStartAndReportItsProgress) {
  const int64_t title_wait = 100, start = title_wait + 30;
  for (const int64_t clock : {int64_t{1'234'567'890}, start / 60}) {
    SCOPED_TRACE(clock);
    StartFake(0, clock);
    Player player;
    player.title_wait = title_wait;
    player.pause_at = 1000;
    ASSERT_TRUE(Play(&player));
    EXPECT_EQ(fake.asked_at, std::vector<int64_t>{title_wait});  // the instructions came
    ASSERT_EQ(fake.runs.size(), 1u);
    const std::string& run = fake.runs[0];
    EXPECT_EQ(ClockLines(run),
              (std::vector<std::string>{
                  "0 clock 0", std::to_string(start) + " clock " + std::to_string(clock)}));
    const int64_t end = LastFrame(run);
    // At the start; at 600 frames of play; paused before frame start + 1000
    // and on again a frame later (the null platform runs the frames while it
    // stands still); 1200, 1800, ...; the end.
    std::vector<std::pair<int64_t, bool>> expected = {
        {start, false}, {start + 600, false}, {start + 999, true}, {start + 1000, false}};
    for (int64_t at = start + 1200; at < end; at += 600) expected.push_back({at, false});
    expected.push_back({end, false});
    std::vector<std::pair<int64_t, bool>> reported;
    for (const SentReport& report : fake.reports)
      reported.push_back({report.last_frame, report.paused});
    EXPECT_EQ(reported, expected);
    ASSERT_FALSE(fake.reports.empty());
    EXPECT_EQ(fake.reports.back().demo, run);
    // Each report is the run as it was then.
    for (const SentReport& report : fake.reports) {
      const size_t cut = report.demo.rfind('\n', report.demo.size() - 2);
      EXPECT_EQ(run.compare(0, cut + 1, report.demo, 0, cut + 1), 0) << report.last_frame;
    }
  }
}

// However long the title was on show, the same keys from the game's start
// make the same game on one ticket's clock; another clock makes another.
TEST(BoardGames, TheTitlesTimeDoesNotChangeTheGame) {
  std::vector<std::string> drawn[3];
  const struct {
    int64_t title_wait;
    int64_t clock;
  } cases[] = {{60, 1'700'000'123}, {60 * 60 + 17, 1'700'000'123}, {60, 1'700'000'124}};
  for (int i = 0; i < 3; ++i) {
    StartFake(0, cases[i].clock);
    Player player;
    player.title_wait = cases[i].title_wait;
    ASSERT_TRUE(Play(&player));
    ASSERT_EQ(fake.runs.size(), 1u);
    drawn[i] = player.drawn;
  }
  EXPECT_GT(drawn[0].size(), 1000u);
  EXPECT_TRUE(drawn[0] == drawn[1]) << "a longer title changed the game";
  EXPECT_FALSE(drawn[0] == drawn[2]) << "the clock is not the ticket's";
}

// A game started before its ticket came waits for it (no frame runs) and
// starts on it once it comes, with the press that started it; a ticket that
// never comes lets it start after 5 s, not for the board, and the next game
// asks for a ticket of its own; a board that gave none (offline, or it
// refused) lets it start at once.
TEST(BoardGames, WaitForALateTicketThenStartWithoutIt) {
  const int64_t title_wait = 100, start = title_wait + 30;
  StartFake(250, 1'700'000'000);
  Player player;
  player.title_wait = title_wait;
  fake.let_go = &player.input;  // X is let go of while the frames wait
  ASSERT_TRUE(Play(&player));
  ASSERT_EQ(fake.runs.size(), 1u);
  EXPECT_EQ(ClockLines(fake.runs[0])[1], std::to_string(start) + " clock 1700000000");
  // The ticks waited ran no frame: the run's frames are the player's.
  EXPECT_GE(fake.polls, LastFrame(fake.runs[0]) + 1 + 250 - 30);

  StartFake(-1, 1'700'000'000);
  Player late;
  late.title_wait = title_wait;
  fake.let_go = &late.input;
  late.stop_after_games = 2;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Play(&late));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fake.runs.empty());
  EXPECT_TRUE(fake.reports.empty());
  EXPECT_EQ(fake.asked, 2);  // each game's instructions asked
  EXPECT_NE(said.find("this game is not for the board: its ticket did not come within 5 seconds"),
            std::string::npos)
      << said;

  StartFake(0, 1'700'000'000);
  fake.refuses = true;
  Player refused;
  refused.title_wait = title_wait;
  ASSERT_TRUE(Play(&refused));
  EXPECT_TRUE(fake.runs.empty());
  EXPECT_EQ(refused.games, 1);
  EXPECT_EQ(fake.polls, refused.frames) << "the frames waited";
}

// The frame that starts the game is told before it runs: the instructions
// take a press of X (or C, or the pad's button 3), not a held one.
TEST(BoardGames, TellTheFrameThatStartsTheGame) {
  ASSERT_EQ(PlatformInit({.headless = true, .draw_pixels = false}), 0);
  LoadAssets();
  const struct {
    int held_before;  // frames X was held on the title before (the first shows the instructions)
    bool released;    // and let go for a frame
    int key;          // the key pressed now
    bool pad;         // and the pad's button 3 with it
    bool starts;
  } cases[] = {
      {0, false, SCAN_X, false, true},  {0, false, SCAN_C, false, true},
      {0, false, SCAN_X, true, false},  // key and button at once count 2
      {1, false, SCAN_X, false, false}, {5, false, SCAN_X, false, false},
      {5, true, SCAN_X, false, true},   {0, false, SCAN_LEFT, false, false},
  };
  for (const auto& c : cases) {
    ResetGame();
    game.title_phase = c.held_before > 0 ? TITLE_PHASE_TITLE : TITLE_PHASE_INSTRUCTIONS;
    FrameInput held{};
    held.keys[SCAN_X] = 1;
    for (int i = 0; i < c.held_before; ++i) {
      SetScriptedInput(&held);
      RunGameFrame();
    }
    const FrameInput none{};
    if (c.released) {
      SetScriptedInput(&none);
      RunGameFrame();
    }
    ASSERT_EQ(game.title_phase, TITLE_PHASE_INSTRUCTIONS);
    FrameInput input{};
    input.keys[c.key] = 1;
    if (c.pad) input.pad1_bits = PAD_BUTTON_3;
    const bool told = FrameStartsGame(input);
    SetScriptedInput(&input);
    RunGameFrame();
    EXPECT_EQ(told, c.starts) << c.held_before << " " << c.key << " " << c.pad;
    EXPECT_EQ(game.in_game, c.starts) << c.held_before << " " << c.key << " " << c.pad;
  }
  SetScriptedInput(nullptr);
  ResetGame();
  PlatformEnd();
}

}  // namespace
