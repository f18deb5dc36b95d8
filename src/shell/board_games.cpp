#include "shell/board_games.h"

#include "core/game_state.h"
#include "core/input.h"
#include "platform/shell.h"
#include "scores/score_book.h"
#include "shell/program.h"

// Every report the game makes fits the client's storage.
static_assert(REPLAY_MAX_BYTES + 1024 <= BOARD_MAX_REPORT_BYTES);

namespace {

// A ticket's game must start within 300 s of its issue: one older than this
// when the game starts is given up for a fresh one.
constexpr double kTicketFreshSeconds = 280;

// The calendar's own second, whatever the frames' clock says.
int64_t CalendarNow() {
  SetScriptedClock(false, 0);
  return GetCalendarSeconds();
}

}  // namespace

bool FrameStartsGame(const FrameInput& input) {
  if (game.in_game || game.title_phase != TITLE_PHASE_INSTRUCTIONS) return false;
  // The hold count of X as UpdateInput makes it from this input: 1 is a press.
  const int index = GameKeyIndex(KEY_X);
  const GameKeyRule& rule = GAME_KEYS[index];
  bool pad_held = (input.pad1_bits & rule.pad_bit) != 0;
  for (const int key : rule.pad_keys) pad_held = pad_held || (key != 0 && input.keys[key]);
  const int pad = pad_held ? game.pad_count[index] + 1 : 0;
  const int raw = input.keys[rule.key] ? game.raw_key_count[index] + 1 : 0;
  return raw + pad == 1;
}

void BoardGames::Open(const Options& options, DemoRecorder* replay) {
  on_ = true;
  replay_ = replay;
  // --name, else the name given in the settings, else the login name.
  OpenBoard(options.board_url, options.board_name.empty() ? SavedBoardName() : options.board_name);
  report_.reserve(REPLAY_MAX_BYTES + 1024);  // the whole replay and a last line
  // The lines are made here, once: the frames only choose among them.
  for_board_line_ = "for the board as " + BoardPlayerName();
  asking_line_ = for_board_line_ + ": the board's ticket is asked for as the game starts";
  waiting_line_ = "asking the board for a ticket";
  not_for_board_line_ = "this game is not for the board";
  waited_out_line_ = "this game is not for the board: its ticket did not come within " +
                     std::to_string(BOARD_TICKET_WAIT_SECONDS) +
                     " seconds; the next one asks again";
}

bool BoardGames::BeforeFrame(int64_t frame, const FrameInput& input) {
  made_ = CalendarNow();
  const double now = GetMonotonicSeconds();
  BoardTicket came;
  if (TakeBoardTicket(&came)) {
    // A ticket is for the game whose instructions asked for it; one that
    // comes after that game started is given up (the next game asks anew).
    // An empty one says none is coming (the client told why).
    if (came.ticket.empty()) {
      refused_ = asked_ && !game.in_game;
    } else if (asked_ && !game.in_game && !not_for_board_) {
      next_ = std::move(came);
      next_came_ = now;
    }
  }
  // A frame that waits goes on waiting, whatever the keys do meanwhile: it
  // runs with the press that started the game.
  const bool starts = waited_ > 0 || (!playing_ && !not_for_board_ && FrameStartsGame(input));
  if (starts && next_ && now - next_came_ > kTicketFreshSeconds) {
    next_.reset();  // too old to start on: a fresh one is asked for
    refused_ = false;
    AskBoardTicket();
  }
  if (starts && next_) {
    playing_ = std::move(next_);
    next_.reset();
    start_frame_ = frame;
    clock_ = playing_->clock;
    // Its clock line, even where the title's clock gives the same second.
    replay_->AnchorClock();
  } else if (starts && refused_) {
    not_for_board_ = true;
  } else if (starts && waited_ < BOARD_TICKET_WAIT_SECONDS * FRAMES_PER_SECOND) {
    if (waited_ == 0) press_ = input;
    ++waited_;
    return false;
  } else if (starts) {
    not_for_board_ = true;
    Complain(waited_out_line_);
    ShowBoardNote(waited_out_line_.c_str());
  }
  // After a wait, the frame runs with the press that started the game.
  if (starts && waited_ > 0) SetScriptedInput(&press_);
  if (playing_) {
    SetScriptedClock(true, DemoClockAt(start_frame_, clock_, frame));
  } else if (not_for_board_) {
    SetScriptedClock(true, made_);  // a game as any other, from its first frame
  } else {
    SetScriptedClock(true, DemoClockAt(0, 0, frame));  // the title's
  }
  return true;
}

void BoardGames::AfterFrame(int64_t frame) {
  if (waited_ > 0 && game.in_game) {
    SetScriptedInput(nullptr);  // the live keys again
    waited_ = 0;
  }
  if (!asked_ && !game.in_game && game.title_phase == TITLE_PHASE_INSTRUCTIONS) {
    asked_ = true;
    AskBoardTicket();
  }
  if (!playing_ || !game.in_game) return;
  const int64_t played = frame - start_frame_;
  if (played == 0 || played % BOARD_REPORT_FRAMES == 0) Report(frame, false);
}

void BoardGames::StandingStill(bool still, int64_t next_frame) {
  if (playing_ && game.in_game && next_frame > start_frame_) Report(next_frame - 1, still);
}

void BoardGames::Report(int64_t last_frame, bool paused) {
  if (replay_ != nullptr && replay_->CopyUpTo(last_frame, &report_)) {
    ReportBoardProgress(*playing_, report_, paused);
  }
}

void BoardGames::GameEnded(const std::string& run) {
  if (playing_ && !run.empty()) {
    ReportBoardProgress(*playing_, run, false);
    OfferBoardRun(*playing_, run);
  } else if (playing_) {
    Complain("the game was too long to send to the board");
  }
  ForgetGame();
}

void BoardGames::ForgetGame() {
  playing_.reset();
  next_.reset();
  asked_ = false;
  refused_ = false;
  not_for_board_ = false;
  start_frame_ = -1;
  waited_ = 0;
}

void BoardGames::ShowLines() {
  while (TakeBoardLine(told_, sizeof told_)) ShowBoardNote(told_);
  const std::string& line = waited_ > 0 && !playing_ && !not_for_board_ ? waiting_line_
                            : playing_ || next_                         ? for_board_line_
                            : not_for_board_                            ? not_for_board_line_
                                                                        : asking_line_;
  SetBoardLine(line.c_str());
}

void BoardGames::Close() {
  if (on_) CloseBoard();
}
