#include "shell/run.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "core/assets.h"
#include "core/game_state.h"
#include "flow/flow.h"
#include "platform/platform.h"
#include "platform/shell.h"
#include "shell/board_games.h"
#include "shell/commands.h"
#include "shell/demo.h"
#include "shell/frame_loop.h"
#include "shell/ghost.h"
#include "shell/options.h"
#include "shell/outputs.h"
#include "shell/program.h"
#include "shell/question_text.h"
#include "shell/replay_viewer.h"
#include "shell/saved_scores.h"

namespace {

// At a replay's fastest, frames run for this long in each tick of the display.
constexpr double kFastestTickSeconds = 0.012;

// Whether the game asks the player for full screen or a window before it
// starts; the options can say which already.
bool AsksForFullScreen(const Options& options) {
  return !options.headless && options.timedemo_path.empty() && !options.windowed &&
         !options.fullscreen;
}

// One run of the program: started once, then stepped a frame at a time by
// the platform's frame loop, then finished.
struct Session {
  Options options;
  bool headless = false;
  bool timedemo = false;
  std::string demo_path;  // the demo played, if any
  std::optional<Demo> demo;
  std::optional<DemoPlayer> player;
  Outputs outputs;
  std::optional<SavedScores> saved;    // a game a person plays
  BoardGames board;                    // games for a board
  int64_t frame = 0;                   // the next frame to run
  int64_t frames_traced = 0;           // frames 0 to this one less are in the trace
  DemoScores start_table{};            // the high-score table the game started with
  Viewer viewer;                       // a replay watched in a window
  int64_t seek_from = -1;              // the first frame run by the seek under way
  int64_t handover_frame = INT64_MAX;  // from here on the player plays, not the demo
  double start_seconds = 0;
  SceneShown screen_shown = SceneShown::Playing;  // by the frame that ran last
  std::optional<GhostRun> ghost;                  // the run raced, if any
  GhostRace race;                                 // the ghost shown and the stage times

  RunWatch* watch = nullptr;     // the caller's, told of each frame; may be null
  RunEnd end = RunEnd::DemoEnd;  // how the frames ended

  // Everything before the first frame. Returns the exit status when the
  // program ends here, or -1 to go on to the frames.
  int Start(const Options& given, RunWatch* given_watch) {
    options = given;
    watch = given_watch;
    timedemo = !options.timedemo_path.empty();
    headless = options.headless || timedemo;
    if (!ReadDemo()) return EXIT_FILES;
    OpenSavedScores();
    if (!outputs.Open(options, demo_path, start_table)) return EXIT_FILES;
    ResetForFirstFrame();
    CatchStopSignals();
    PlatformConfig config = ChoosePicture();
    if (AsksForFullScreen(options)) {
      // Closing the question (or a stop signal) ends the program as closing
      // the game's window would, before the first frame.
      if (!AskForFullScreen(&config)) return Finish();
    }
    // The pictures, sounds and letters are asked for before the window
    // opens, and read and decoded behind its opening.
    config.open_window_later = true;
    if (PlatformInit(config) != 0) {
      PlatformEnd();
      return EXIT_PLATFORM;
    }
    LoadAssets();
    if (PlatformOpenWindow() != 0) {
      PlatformEnd();
      return EXIT_PLATFORM;
    }
    StartRace();
    StartViewer();
    if (!options.board_url.empty() && saved) {
      board.Open(options, &*saved->replay);
      WatchStandingStill(
          [](bool still, void* context) {
            Session* session = static_cast<Session*>(context);
            session->board.StandingStill(still, session->frame);
          },
          this);
    }
    start_seconds = GetMonotonicSeconds();
    return -1;
  }

  // --- The steps of Start.

  // The demo of --playdemo or --timedemo, read and checked. False when the
  // program ends here; a faulty run's link leaves the player the title, as
  // without one (a headless run has nothing to play).
  bool ReadDemo() {
    demo_path = timedemo ? options.timedemo_path : options.playdemo_path;
    if (demo_path.empty()) return true;
    std::string error;
    demo.emplace();
    const bool loaded = options.playdemo_text.empty()
                            ? LoadDemo(demo_path, &*demo, &error)
                            : ParseDemo(options.playdemo_text, demo_path, &*demo, &error);
    if (!loaded) {
      std::fprintf(stderr, "%s\n", error.c_str());
      demo.reset();
      return options.playdemo_or_title && !headless;
    }
    player.emplace(*demo);
    if (!demo->version.empty() && demo->version != RUNGS_VERSION) {
      std::fprintf(stderr,
                   "rungs: %s was recorded by rungs %s (this is %s): it may play otherwise\n",
                   demo_path.c_str(), demo->version.c_str(), RUNGS_VERSION);
    }
    return true;
  }

  // Only a game a person plays keeps its scores: in a window, not a practice
  // stage. A demo starts from its own table, never the saved one; what the
  // person scores after it is saved all the same. Sets the table the game
  // starts with.
  void OpenSavedScores() {
    start_table = {};
    if (demo) start_table = demo->scores;
    if (headless || options.stage != 0) return;
    saved.emplace();
    saved->Open();
    if (!demo) {
      for (size_t i = 0; i < saved->book.table.size(); ++i) {
        start_table[i] = saved->book.table[i].score;
      }
    }
    saved->StartReplay(start_table);
  }

  void ResetForFirstFrame() {
    first_stage_index = options.stage > 0 ? options.stage - 1 : 0;
    ResetGame();
    SetHighScores(start_table.data());
  }

  // The ghost of --ghost, played ahead of the game once the window is open
  // (its figure's pictures are the game's), then the game as it starts. A
  // ghost that cannot race is told in one line and the game plays without.
  void StartRace() {
    if (!options.ghost.empty()) {
      std::string error;
      Demo ghost_demo;
      // The board's name as the board's games take it: --name, else the
      // settings' name, else the login name.
      const std::string name = options.board_name.empty() ? SavedBoardName() : options.board_name;
      if (ReadRacedGhost(options.ghost, options.stage, options.board_url, name, &ghost_demo,
                         &error)) {
        ghost.emplace();
        ReplayGhost(ghost_demo, &*ghost);
        ResetForFirstFrame();
      } else if (!error.empty()) {
        std::fprintf(stderr, "rungs: %s: the game plays without a ghost\n", error.c_str());
      }
    }
    const bool kept = saved && !saved->book.folder.empty();
    race.Start(ghost ? &*ghost : nullptr, kept ? saved->book.folder : "");
    std::string error;
    if (!options.ghost_trace_path.empty() && !race.TraceTo(options.ghost_trace_path, &error)) {
      std::fprintf(stderr, "rungs: %s\n", error.c_str());
    }
  }

  // The picture: a window or full screen, or headless.
  PlatformConfig ChoosePicture() const {
    PlatformConfig config;
    config.headless = headless;
    // A headless demo draws pixels only for its screenshots: the trace needs
    // the calls alone. A timed demo draws them, since drawing is part of a
    // frame's cost.
    config.draw_pixels = !headless || timedemo || !options.screenshots.empty();
    config.windowed = headless || options.windowed || !options.fullscreen;
    config.integer_scale = options.integer_scale;
    return config;
  }

  // The start-up question: No gives a window, and so does a desktop where
  // the question cannot be shown. False when it was closed.
  bool AskForFullScreen(PlatformConfig* config) {
    const Answer answer = AskYesNo(QUESTION_CAPTION, StartQuestionText(PlayerLanguage()).c_str());
    if (answer == Answer::Closed) {
      end = StopSignal() != 0 ? RunEnd::Signal : RunEnd::Quit;
      return false;
    }
    config->windowed = answer != Answer::Yes;
    return true;
  }

  // A replay in a window can be paused, sped, stepped and sought, unless the
  // run is recorded or photographed, whose frames must run in order.
  void StartViewer() {
    viewer.on = demo && !headless && options.record_path.empty() && options.screenshots.empty();
    WatchReplay(viewer.on);
  }

  // --- The frames.

  // One tick of the frame loop: a frame with its demo, recording, trace and
  // screenshots; while a replay is watched, the frames the viewer asks for.
  // False when the run is over.
  bool Frame() {
    if (viewer.on) return ViewerTick();
    // A demo's frames are not the player's: its title tells no keys.
    screen_shown = Scripted() ? SceneShown::Playing : SceneNow();
    if (!PrepareFrame()) return false;
    if (!ShowLastFrame()) return Ended();
    if (board.on() && !board.BeforeFrame(frame, GetFrameInput())) {
      // The frame waits for the board's ticket: the picture stays.
      if (!headless) ShowPlayerLines();
      return true;
    }
    if (!RunGameFrame()) return Ended();
    FinishFrame();
    if (!headless) ShowViewer({false, false, frame - 1, 0, "", false, -1});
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
      // The clock of --clock: from its second at frame 0, with the frames,
      // so that a recording has that one clock line.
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
    const int64_t made = board.on() ? board.made() : GetCalendarSeconds();
    const bool ended =
        saved && saved->FrameDone(frame, GetFrameInput(), GetCalendarSeconds(), !scripted, made);
    if (board.on()) board.AfterFrame(frame);
    if (ended && board.on()) board.GameEnded(saved->run_replay);
    race.FrameDone(frame, !scripted && saved.has_value());
    if (frame == frames_traced) {  // a frame run again after a seek is traced once
      outputs.FrameDone(options, frame);
      if (watch && watch->frame_done) watch->frame_done(frame, watch->context);
      ++frames_traced;
    }
    ++frame;
    if (!headless && !viewer.on) ShowPlayerLines();
    if (ended && board.on()) StartRecordingAgain();
  }

  bool Ended() {
    end = StopSignal() != 0 ? RunEnd::Signal : RunEnd::Quit;
    return false;
  }

  // --- The window's lines for the player, and games for a board.

  // Where the lines go, and the board's.
  void ShowPlayerLines() {
    ShowScreen(screen_shown);
    if (board.on()) board.ShowLines();
  }

  // A game for a board ended: the next is recorded from the title, from
  // frame 0, with the table the game has now, so that each run is one game
  // from the title the board can replay.
  void StartRecordingAgain() {
    std::copy_n(game.high_scores, start_table.size(), start_table.begin());
    StartAgain();
    frames_traced = 0;
  }

  // --- Watching a replay.

  // A tick while a replay is watched: the last frame shown again, the
  // viewer's requests, then the frames they ask for, unseen but the last.
  bool ViewerTick() {
    if (!ShowLastFrame()) return Ended();
    ViewerRequest request;
    while (TakeViewerRequest(&request)) {
      // Steps during a seek go from the frame sought.
      ApplyViewerRequest(&viewer, request, viewer.target >= 0 ? viewer.target : frame - 1,
                         demo->last_frame);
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
      if (!SeekSlice()) return Ended();
    } else {
      const int count = ViewerFramesThisTick(&viewer);
      const double until = GetMonotonicSeconds() + kFastestTickSeconds;
      for (int i = 0; frame <= demo->last_frame && (count < 0 || i < count); ++i) {
        if (!RunUnseenFrame()) return Ended();
        if (count < 0 && GetMonotonicSeconds() >= until) break;
      }
    }
    // Heard at the speeds a person follows, once a seek is over.
    const bool seeking = viewer.target >= 0;
    MuteFrames(viewer.speed == VIEWER_FASTEST || seeking);
    const int percent =
        seeking ? static_cast<int>((frame - seek_from) * 100 / (viewer.target + 1 - seek_from))
                : -1;
    ShowViewer({true, ViewerNoted(&viewer) || seeking, frame - 1, demo->last_frame,
                ViewerSpeedName(viewer.speed), viewer.paused, percent});
    return true;
  }

  // A tick's part of a seek: the frames on to the one sought, for as long
  // as the fastest speed runs in a tick, so that a long seek leaves the
  // window answering (and its close or a stop signal ends it) between its
  // slices. A frame before the one on show starts the replay again.
  bool SeekSlice() {
    if (viewer.target < frame - 1) {
      StartAgain();
      seek_from = 0;
    }
    if (seek_from < 0) seek_from = frame;
    const double until = GetMonotonicSeconds() + kFastestTickSeconds;
    while (frame <= viewer.target && GetMonotonicSeconds() < until) {
      if (!RunUnseenFrame()) return false;
    }
    if (frame > viewer.target) {
      viewer.target = -1;
      seek_from = -1;
    }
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
    if (saved) saved->StartAgain(start_table);
    race.StartAgain();
    frame = 0;
  }

  void StopWatching(bool by_player) {
    viewer.on = false;
    if (by_player) handover_frame = frame;
    WatchReplay(false);
    MuteFrames(false);
    ShowViewer({false, false, frame - 1, demo->last_frame, "", false, -1});
  }

  // After the last frame. Returns the exit status.
  int Finish() {
    const double seconds = GetMonotonicSeconds() - start_seconds;
    if (saved) saved->Wait();  // a score is saved before the program ends
    race.Wait();
    race.Close();
    PlatformEnd();
    board.Close();  // after the window: a run under way is sent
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
    if (StopSignal() != 0) return EXIT_SIGNAL_BASE + StopSignal();
    return outputs.failed ? EXIT_FILES : EXIT_OK;
  }
};

}  // namespace

int RunProgram(int argc, const char* const* argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "rungs: %s\n\n%s", error.c_str(), UsageText());
    return EXIT_FILES;
  }
  if (options.help) {
    std::fputs(UsageText(), stdout);
    return EXIT_OK;
  }
  if (options.version) {
    std::printf("rungs %s\n", RUNGS_VERSION);
    return EXIT_OK;
  }
  if (options.scores) return ListScores();
  if (options.forget_scores) return ForgetSavedScores();
  if (options.reset_settings) return ResetSettings();
  if (!options.submit_path.empty()) return SubmitKeptRun(options);
  if (!options.link_path.empty()) return PrintRunLink(options);
  if (options.watch > 0) {
    options.playdemo_path = SavedReplay(options.watch);
    if (options.playdemo_path.empty()) return EXIT_FILES;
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
