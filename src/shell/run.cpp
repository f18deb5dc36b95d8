#include "shell/run.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/assets.h"
#include "core/game_state.h"
#include "flow/flow.h"
#include "platform/common/files.h"
#include "platform/platform.h"
#include "platform/shell.h"
#include "scores/score_book.h"
#include "shell/demo.h"
#include "shell/frame_loop.h"
#include "shell/options.h"
#include "shell/question_text.h"
#include "shell/run_link.h"
#include "shell/trace.h"
#include "shell/replay_viewer.h"

namespace {

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitPlatform = 1;      // no window or picture could be made (no display)
constexpr int kExitFiles = 2;         // a wrong option, a faulty demo, a file not read or written
constexpr int kExitBoard = 3;         // the board did not list the run sent to it
constexpr int kExitSignalBase = 128;  // plus the signal's number: 130 SIGINT, 143 SIGTERM

// At a replay's fastest, frames run for this long in each tick of the display.
constexpr double kFastestTickSeconds = 0.012;

// Whether the game asks the player for full screen or a window before it
// starts; the options can say which already.
bool AsksForFullScreen(const Options& options) {
  return !options.headless && options.timedemo_path.empty() && !options.windowed &&
         !options.fullscreen;
}

void Complain(const std::string& message) {
  std::fprintf(stderr, "rungs: %s\n", message.c_str());
}

// The files the user named for this run's results: all of them are opened or
// checked before the first frame, so a path that cannot be written is told
// at once, not after a whole game.
struct Outputs {
  TraceWriter trace;
  std::optional<DemoRecorder> recorder;
  std::vector<bool> shot_taken;  // per --screenshot
  bool failed = false;           // something named could not be written

  // Opens or checks every file named for this run's results; `demo_path` is
  // the demo being played, which none of them may name. A recording starts
  // with the table the game starts with, `scores`.
  bool Open(const Options& options, const std::string& demo_path, const DemoScores& scores) {
    struct Named {
      const char* what;
      const std::string& path;
    };
    std::vector<Named> named = {{"trace", options.trace_path}, {"demo", options.record_path}};
    for (const Screenshot& shot : options.screenshots) named.push_back({"screenshot", shot.path});
    for (const Named& file : named) {
      if (!file.path.empty() && !demo_path.empty() &&
          SameFile(file.path.c_str(), demo_path.c_str())) {
        Complain(std::string("cannot write the ") + file.what + " " + file.path +
                 ": it is the demo being played");
        return false;
      }
      const std::string reason = file.path.empty() ? "" : CheckFilePath(file.path.c_str());
      if (!reason.empty()) {
        Complain(std::string("cannot write the ") + file.what + " " + file.path + ": " + reason);
        return false;
      }
    }
    std::string reason;
    if (!options.trace_path.empty() && !trace.Open(options.trace_path, &reason)) {
      Complain("cannot write the trace " + options.trace_path + ": " + reason);
      return false;
    }
    if (!options.record_path.empty()) {
      std::FILE* file = OpenFile(options.record_path.c_str(), "wb", &reason);
      if (file == nullptr) {
        Complain("cannot write the demo " + options.record_path + ": " + reason);
        return false;
      }
      recorder.emplace(file, options.record_path, RUNGS_VERSION, scores);
      // The first line is written at once: a disk that is full already is
      // told now, not after a whole game.
      if (!recorder->Healthy(&reason)) {
        Complain("cannot write the demo " + options.record_path + ": " + reason);
        return false;
      }
    }
    shot_taken.assign(options.screenshots.size(), false);
    return true;
  }

  // After `frame` has run: its trace line and its screenshots.
  void FrameDone(const Options& options, int64_t frame) {
    trace.WriteFrame(frame);
    for (size_t i = 0; i < options.screenshots.size(); ++i) {
      const Screenshot& shot = options.screenshots[i];
      if (shot.frame != frame) continue;
      std::string reason;
      shot_taken[i] = true;
      if (!SaveScreenshot(shot.path.c_str(), &reason)) {
        Complain("cannot write the screenshot " + shot.path + ": " + reason);
        failed = true;
      }
    }
  }

  // After the last frame (`end_frame` is the first that did not run).
  void Close(const Options& options, int64_t end_frame) {
    std::string reason;
    if (!trace.Close(&reason)) {
      Complain("cannot write the trace " + options.trace_path + ": " + reason);
      failed = true;
    }
    if (recorder && !recorder->Finish(end_frame, &reason)) {
      Complain("cannot write the demo " + options.record_path + ": " + reason);
      failed = true;
    }
    for (size_t i = 0; i < options.screenshots.size(); ++i) {
      if (shot_taken[i]) continue;
      const Screenshot& shot = options.screenshots[i];
      Complain("cannot write the screenshot " + shot.path + ": frame " +
               std::to_string(shot.frame) + " never came (the run ended after " +
               std::to_string(end_frame) + " frames)");
      failed = true;
    }
  }
};

// The saved scores of a game a person plays: read at the start, and each
// entry the game puts in its table saved with its replay behind the frames.
struct SavedScores {
  ScoreBook book;
  std::optional<DemoRecorder> replay;  // the whole game so far, in memory
  DemoScores table_before{};           // the game's table before the frame
  ScoreEntry entry;                    // the entry being saved
  std::string entry_replay;            // its replay; the storage is kept from the start
  std::string run_replay;              // the run that ended last, as the page offers it
  bool in_game_before = false;         // a game was on before the frame
  long ticket = -1;                    // the save under way; -1: none

  // Reads the saved table; the game starts with it unless a demo names one.
  void Open() {
    std::string reason;
    const std::string folder = ScoresFolder(&reason);
    if (folder.empty()) {
      std::fprintf(stderr, "rungs: the scores are not saved: %s\n", reason.c_str());
    }
    OpenScoreBook(&book, folder, GetCalendarSeconds());
  }

  // Starts recording the game for the replays, from the table `scores`.
  void StartReplay(const DemoScores& scores) {
    replay.emplace(nullptr, "", RUNGS_VERSION, scores, REPLAY_MAX_BYTES);
    entry_replay.reserve(REPLAY_MAX_BYTES + 64);
    run_replay.reserve(REPLAY_MAX_BYTES + 64);
  }

  // After `frame` ran with `input` and `seconds`: the frame's line of the
  // replay, and the entry when the frame put the score in the table (a
  // person's score, not a demo's). True when a game ended in the frame (the
  // title is back): then `run_replay` holds the run, or nothing when it was
  // too long to keep.
  bool FrameDone(int64_t frame, const FrameInput& input, int64_t seconds, bool by_person) {
    replay->Record(frame, input, seconds);
    // A game that ended is offered as a run to share (unless it is too long
    // to keep).
    const bool ended = in_game_before && !game.in_game;
    if (ended && !replay->CopyUpTo(frame, &run_replay)) run_replay.clear();
    if (ended && !run_replay.empty()) OfferRun(run_replay);
    in_game_before = game.in_game;
    if (std::equal(table_before.begin(), table_before.end(), game.high_scores)) return ended;
    std::copy(game.high_scores, game.high_scores + table_before.size(), table_before.begin());
    if (!by_person) return ended;
    Wait();
    entry = {game.score, seconds, std::min(game.stage_index + 1, 4), frame + 1, ""};
    if (!replay->CopyUpTo(frame, &entry_replay)) entry_replay.clear();  // too long to keep
    ticket = StartBehind(
        [](void* context, const std::atomic<bool>&) {
          SavedScores* saved = static_cast<SavedScores*>(context);
          AddScore(&saved->book, saved->entry, saved->entry_replay);
          KeepScores();
        },
        this);
    return ended;
  }

  // Waits for the save under way, if any.
  void Wait() {
    if (ticket >= 0) WaitBehind(ticket);
    ticket = -1;
  }
};

// One run of the program: started once, then stepped a frame at a time by
// the platform's frame loop, then finished.
struct Session {
  Options options;
  bool headless = false;
  bool timedemo = false;
  std::optional<Demo> demo;
  std::optional<DemoPlayer> player;
  Outputs outputs;
  std::optional<SavedScores> saved;    // a game a person plays
  int64_t frame = 0;                   // the next frame to run
  int64_t frames_traced = 0;           // frames 0 to this one less are in the trace
  DemoScores start_table{};            // the high-score table the game started with
  Viewer viewer;                       // a replay watched in a window
  int64_t handover_frame = INT64_MAX;  // from here on the player plays, not the demo
  double start_seconds = 0;
  // Games for a board: each starts from the title on a ticket's clock.
  bool for_board = false;
  std::optional<BoardTicket> board_ticket;  // the game from the title is on it
  std::optional<BoardTicket> next_ticket;   // came; taken up when the title is next on show

  RunWatch* watch = nullptr;     // the caller's, told of each frame; may be null
  RunEnd end = RunEnd::DemoEnd;  // how the frames ended

  // Everything before the first frame. Returns the exit status when the
  // program ends here, or -1 to go on to the frames.
  int Start(const Options& given, RunWatch* given_watch) {
    options = given;
    watch = given_watch;
    std::string error;
    timedemo = !options.timedemo_path.empty();
    headless = options.headless || timedemo;
    const std::string& demo_path = timedemo ? options.timedemo_path : options.playdemo_path;
    if (!demo_path.empty()) {
      demo.emplace();
      const bool loaded = options.playdemo_text.empty()
                              ? LoadDemo(demo_path, &*demo, &error)
                              : ParseDemo(options.playdemo_text, demo_path, &*demo, &error);
      if (!loaded) {
        std::fprintf(stderr, "%s\n", error.c_str());
        // A faulty run's link leaves the player the title, as without one (a
        // headless run has nothing to play).
        if (!options.playdemo_or_title || headless) return kExitFiles;
        demo.reset();
      }
    }
    if (demo) {
      player.emplace(*demo);
      if (!demo->version.empty() && demo->version != RUNGS_VERSION) {
        std::fprintf(stderr,
                     "rungs: %s was recorded by rungs %s (this is %s): it may play otherwise\n",
                     demo_path.c_str(), demo->version.c_str(), RUNGS_VERSION);
      }
    }

    // Only a game a person plays keeps its scores: in a window, not a
    // practice stage. A demo starts from its own table, never the saved one;
    // what the person scores after it is saved all the same.
    DemoScores table{};
    if (demo) table = demo->scores;
    if (!headless && options.stage == 0) {
      saved.emplace();
      saved->Open();
      if (!demo) {
        for (size_t i = 0; i < saved->book.table.size(); ++i) {
          table[i] = saved->book.table[i].score;
        }
      }
      saved->StartReplay(table);
      saved->table_before = table;
    }
    if (!outputs.Open(options, demo_path, table)) return kExitFiles;

    first_stage_index = options.stage > 0 ? options.stage - 1 : 0;
    start_table = table;
    ResetGame();
    SetHighScores(table.data());

    PlatformConfig config;
    config.headless = headless;
    // A headless demo draws pixels only for its screenshots: the trace needs the
    // calls alone. A timed demo draws them, since drawing is part of a frame's cost.
    config.draw_pixels = !headless || timedemo || !options.screenshots.empty();
    config.windowed = headless || options.windowed || !options.fullscreen;
    config.integer_scale = options.integer_scale;
    CatchStopSignals();
    if (AsksForFullScreen(options)) {
      // No gives a window; so does a desktop where the question cannot be
      // shown. Closing the question (or a stop signal) ends the program as
      // closing the game's window would, before the first frame.
      const Answer answer = AskYesNo(QUESTION_CAPTION, StartQuestionText(PlayerLanguage()).c_str());
      if (answer == Answer::Closed) {
        end = StopSignal() != 0 ? RunEnd::Signal : RunEnd::Quit;
        return Finish();
      }
      config.windowed = answer != Answer::Yes;
    }
    if (PlatformInit(config) != 0) {
      PlatformEnd();
      return kExitPlatform;
    }
    LoadAssets();
    // A replay in a window can be paused, sped, stepped and sought, unless
    // the run is recorded or photographed, whose frames must run in order.
    viewer.on = demo && !headless && options.record_path.empty() && options.screenshots.empty();
    WatchReplay(viewer.on);
    if (!options.board_url.empty() && saved) {
      for_board = true;
      OpenBoard(options.board_url, options.board_name);
      AskBoardTicket();
    }
    start_seconds = GetMonotonicSeconds();
    return -1;
  }

  // One tick of the frame loop: a frame with its demo, recording, trace and
  // screenshots; while a replay is watched, the frames the viewer asks for.
  // False when the run is over.
  bool Frame() {
    if (viewer.on) return ViewerTick();
    if (for_board) TakeUpTicket();
    if (!PrepareFrame()) return false;
    if (!RunFrame()) return Ended();
    FinishFrame();
    if (!headless) ShowViewer({false, false, frame - 1, 0, "", false});
    return true;
  }

  // Whether `frame` plays the demo's input (not yet the player's).
  bool Scripted() const { return player && frame <= demo->last_frame && frame < handover_frame; }

  // The input and clock of `frame`. False when a headless run's demo is over.
  bool PrepareFrame() {
    const bool scripted = Scripted();
    if (scripted) {
      player->Seek(frame);
      SetScriptedInput(&player->input());
      SetScriptedClock(true, player->seconds());
      if (frame == demo->quit_frame) RequestQuit();
    } else if (player) {
      if (headless) {  // a headless run ends with its demo
        end = RunEnd::DemoEnd;
        return false;
      }
      SetScriptedInput(nullptr);
      SetScriptedClock(false, 0);
      if (frame == demo->quit_frame && frame < handover_frame) RequestQuit();
    }
    if (!scripted && options.clock >= 0) {
      // The clock a board's ticket gave: from its second at frame 0, with the
      // frames, so that a recording has that one clock line.
      SetScriptedClock(true, DemoClockAt(0, options.clock, frame));
    } else if (outputs.recorder && !scripted) {
      // The clock is read once per frame, so the demo holds what the game saw.
      SetScriptedClock(false, 0);
      SetScriptedClock(true, GetCalendarSeconds());
    }
    return true;
  }

  // After `frame` ran: its line in the recording and the replay, and, the
  // first time it runs, its trace line and screenshots.
  void FinishFrame() {
    const bool scripted = Scripted();
    if (outputs.recorder) outputs.recorder->Record(frame, GetFrameInput(), GetCalendarSeconds());
    if (saved && saved->FrameDone(frame, GetFrameInput(), GetCalendarSeconds(), !scripted) &&
        for_board) {
      SendBoardRun();
    }
    if (frame == frames_traced) {  // a frame run again after a seek is traced once
      outputs.FrameDone(options, frame);
      if (watch && watch->frame_done) watch->frame_done(frame, watch->context);
      ++frames_traced;
    }
    ++frame;
  }

  bool Ended() {
    end = StopSignal() != 0 ? RunEnd::Signal : RunEnd::Quit;
    return false;
  }

  // --- Games for a board.

  // Before a frame: a ticket that came is taken up while the title is on
  // show. The game starts again from its first frame with the table it has
  // now, on the ticket's clock, so that its run is one game from the title
  // the board can replay. (The ticket comes a moment after the program
  // starts or a game ends: the title has barely begun.)
  void TakeUpTicket() {
    BoardTicket ticket;
    if (TakeBoardTicket(&ticket)) next_ticket = ticket;
    if (!next_ticket || game.in_game || game.title_phase != TITLE_PHASE_TITLE) return;
    std::copy_n(game.high_scores, start_table.size(), start_table.begin());
    options.clock = next_ticket->clock;
    board_ticket = next_ticket;
    next_ticket.reset();
    StartAgain();
  }

  // After a game for a board ended: its run goes to the board, and the next
  // game asks for a ticket of its own.
  void SendBoardRun() {
    if (board_ticket && !saved->run_replay.empty()) {
      OfferBoardRun(*board_ticket, saved->run_replay);
    } else if (board_ticket) {
      Complain("the game was too long to send to the board");
    } else if (next_ticket) {
      Complain("the game started before the board's ticket came: it is not sent; the next is");
    }
    board_ticket.reset();
    if (!next_ticket) AskBoardTicket();
  }

  // --- Watching a replay.

  // A tick while a replay is watched: the last frame shown again, the
  // viewer's requests, then the frames they ask for, unseen but the last.
  bool ViewerTick() {
    if (!ShowLastFrame()) return Ended();
    ViewerRequest request;
    while (TakeViewerRequest(&request)) {
      ApplyViewerRequest(&viewer, request, frame - 1, demo->last_frame);
    }
    if (viewer.hand_over || (frame > demo->last_frame && !viewer.paused)) {
      // The player takes over here, as at the end of a demo (whose quit
      // line, if any, still ends the run there); paused, the last frame
      // stays on show.
      // The next tick runs its frame as any other.
      StopWatching(viewer.hand_over);
      return true;
    }
    MuteFrames(true);
    if (viewer.target >= 0) {
      const int64_t target = viewer.target;
      viewer.target = -1;
      if (target < frame - 1) StartAgain();
      while (frame <= target) {
        if (!RunUnseenFrame()) return Ended();
      }
    } else {
      const int count = ViewerFramesThisTick(&viewer);
      const double until = GetMonotonicSeconds() + kFastestTickSeconds;
      for (int i = 0; frame <= demo->last_frame && (count < 0 || i < count); ++i) {
        if (!RunUnseenFrame()) return Ended();
        if (count < 0 && GetMonotonicSeconds() >= until) break;
      }
    }
    // Heard at the speeds a person follows.
    MuteFrames(viewer.speed == VIEWER_FASTEST);
    ShowViewer({true, ViewerNoted(&viewer), frame - 1, demo->last_frame,
                ViewerSpeedName(viewer.speed), viewer.paused});
    return true;
  }

  // A frame of the replay whose picture the next tick shows only if no other
  // frame runs after it.
  bool RunUnseenFrame() {
    if (!PrepareFrame()) return false;
    DropFramePicture();
    if (!RunGameFrame()) return false;
    FinishFrame();
    return true;
  }

  // Back to the first frame: the game as it started with `start_table` (a
  // replay's, to be run again up to the frame sought).
  void StartAgain() {
    ResetGame();
    SetHighScores(start_table.data());
    if (demo) player.emplace(*demo);
    StopAllSounds();
    if (saved) {
      saved->Wait();
      saved->replay->StartAgain(RUNGS_VERSION, start_table);
      saved->table_before = start_table;
      saved->in_game_before = false;
    }
    frame = 0;
  }

  void StopWatching(bool by_player) {
    viewer.on = false;
    if (by_player) handover_frame = frame;
    WatchReplay(false);
    MuteFrames(false);
    ShowViewer({false, false, frame - 1, demo->last_frame, "", false});
  }

  // After the last frame. Returns the exit status.
  int Finish() {
    const double seconds = GetMonotonicSeconds() - start_seconds;
    if (saved) saved->Wait();  // a score is saved before the program ends
    PlatformEnd();
    if (for_board) CloseBoard();  // after the window: a run under way is sent
    outputs.Close(options, frame);
    if (watch) {
      watch->ran = true;
      watch->frames = frame;
      watch->end = end;
    }
    if (timedemo) {
      std::printf("%lld frames, %.3f seconds, %.1f frames per second\n",
                  static_cast<long long>(frame), seconds, seconds > 0 ? frame / seconds : 0.0);
    }
    if (StopSignal() != 0) return kExitSignalBase + StopSignal();
    return outputs.failed ? kExitFiles : kExitOk;
  }
};

// Opens the saved scores for --scores, --watch and --forget-scores; false,
// with the message, when there is no folder for them.
bool OpenSavedScores(ScoreBook* book) {
  std::string reason;
  const std::string folder = ScoresFolder(&reason);
  if (folder.empty()) {
    Complain("no saved scores: " + reason);
    return false;
  }
  OpenScoreBook(book, folder, GetCalendarSeconds());
  return true;
}

// --scores: the saved table, a score a line.
int ListScores() {
  ScoreBook book;
  if (!OpenSavedScores(&book)) return kExitFiles;
  if (book.table.empty()) {
    std::printf("No scores saved yet (they are kept in %s).\n", book.folder.c_str());
    return kExitOk;
  }
  std::printf("rank  score     made (UTC)           stage  replay\n");
  for (size_t i = 0; i < book.table.size(); ++i) {
    const ScoreEntry& entry = book.table[i];
    std::string made = FormatUtcTime(entry.made);  // 2026-12-16T19:06:24Z
    made = made.substr(0, 10) + " " + made.substr(11, 8);
    const std::string replay = ReplayPath(book, entry);
    std::printf("%-4zu  %8d  %s  %-5d  %s\n", i + 1, entry.score, made.c_str(), entry.stage,
                replay.empty() ? "-" : replay.c_str());
  }
  return kExitOk;
}

int ForgetSavedScores() {
  ScoreBook book;
  if (!OpenSavedScores(&book)) return kExitFiles;
  if (!ForgetScores(&book)) return kExitFiles;
  std::printf("The saved scores and their replays in %s are forgotten.\n", book.folder.c_str());
  return kExitOk;
}

// --reset-settings: the saved settings removed, so the next game starts
// with the defaults.
int ResetSettings() {
  std::string reason;
  const std::string folder = SettingsFolder(&reason);
  if (folder.empty()) {
    Complain("no saved settings: " + reason);
    return kExitFiles;
  }
  const std::string path = Utf8FromPath(PathFromUtf8(folder) / "settings.ini");
  std::error_code error;
  if (!std::filesystem::remove(PathFromUtf8(path), error)) {
    if (error) {
      Complain("cannot remove " + path + ": " + error.message());
      return kExitFiles;
    }
    std::printf("No settings are saved (they would be kept in %s).\n", path.c_str());
    return kExitOk;
  }
  std::printf("The settings in %s are removed: the next game starts with the defaults.\n",
              path.c_str());
  return kExitOk;
}

// --watch N: the path of the replay of saved score N, "" (with the message)
// when there is none.
std::string SavedReplay(int place) {
  ScoreBook book;
  if (!OpenSavedScores(&book)) return "";
  if (place > static_cast<int>(book.table.size())) {
    Complain("there is no saved score " + std::to_string(place) + " (" +
             std::to_string(book.table.size()) + " saved; see rungs --scores)");
    return "";
  }
  const std::string path = ReplayPath(book, book.table[place - 1]);
  if (path.empty()) Complain("saved score " + std::to_string(place) + " has no replay");
  return path;
}

// --submit FILE: a run kept when the board could not be reached, sent to
// the board. Its first line names its ticket ("# board ticket T"); the rest
// is the demo, sent as it was recorded.
int SubmitKeptRun(const Options& options) {
  const std::string& path = options.submit_path;
  std::vector<unsigned char> bytes;
  std::string reason;
  if (!ReadWholeFile(path.c_str(), &bytes, &reason)) {
    Complain("cannot read " + path + ": " + reason);
    return kExitFiles;
  }
  const std::string text(bytes.begin(), bytes.end());
  constexpr std::string_view kTicketLine = "# board ticket ";
  const size_t line_end = text.find('\n');
  if (text.rfind(kTicketLine, 0) != 0 || line_end == std::string::npos) {
    std::fprintf(stderr, "%s:1: not a kept run: its first line is not \"%.*s...\"\n", path.c_str(),
                 static_cast<int>(kTicketLine.size() - 1), kTicketLine.data());
    return kExitFiles;
  }
  std::string ticket = text.substr(kTicketLine.size(), line_end - kTicketLine.size());
  if (!ticket.empty() && ticket.back() == '\r') ticket.pop_back();
  Demo demo;
  std::string error;
  if (!ParseDemo(text, path, &demo, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kExitFiles;
  }
  std::string message;
  const bool listed = SubmitBoardRun(options.board_url, options.board_name, ticket,
                                     text.substr(line_end + 1), &message);
  Complain(message);
  return listed ? kExitOk : kExitBoard;
}

}  // namespace

int RunProgram(int argc, const char* const* argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "rungs: %s\n\n%s", error.c_str(), UsageText());
    return kExitFiles;
  }
  if (options.help) {
    std::fputs(UsageText(), stdout);
    return kExitOk;
  }
  if (options.version) {
    std::printf("rungs %s\n", RUNGS_VERSION);
    return kExitOk;
  }
  if (options.scores) return ListScores();
  if (options.forget_scores) return ForgetSavedScores();
  if (options.reset_settings) return ResetSettings();
  if (!options.submit_path.empty()) return SubmitKeptRun(options);
  if (!options.link_path.empty()) {
    std::string link;
    if (!MakeRunLink(options.link_path,
                     options.link_base.empty() ? RUNGS_PAGE_URL : options.link_base, &link,
                     &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return kExitFiles;
    }
    std::printf("%s\n", link.c_str());
    return kExitOk;
  }
  if (options.watch > 0) {
    options.playdemo_path = SavedReplay(options.watch);
    if (options.playdemo_path.empty()) return kExitFiles;
  }
  return RunWithOptions(options, nullptr);
}

int RunWithOptions(const Options& options, RunWatch* watch) {
  // The platform keeps the session to the end of the frames, which in a
  // browser outlast this function.
  static std::optional<Session> session;
  session.emplace();
  const int status = session->Start(options, watch);
  if (status >= 0) return status;
  return RunFrames([](void* context) { return static_cast<Session*>(context)->Frame(); },
                   [](void* context) { return static_cast<Session*>(context)->Finish(); },
                   &*session);
}
