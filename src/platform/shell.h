// What the program around the game uses of the platform: start-up and
// shut-down, the frame loop, the start-up question, scripted input and clock
// for demos, stop signals and screenshots. The game itself never calls these.
#pragma once

#include <atomic>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

// ---------------------------------------------------------------------------
// Start and end.

struct PlatformConfig {
  bool headless = false;       // no window, no audio, no pacing; an offscreen picture
  bool draw_pixels = true;     // headless: false records the calls and draws nothing
  bool windowed = true;        // a window, or full screen
  bool integer_scale = false;  // show the picture at whole scale factors only
  // In a window: PlatformInit leaves the window and the sound device to
  // PlatformOpenWindow, so that what the game asks to load in between is
  // read and decoded behind their opening.
  bool open_window_later = false;
};

// The program's arguments (argv[0] included) as UTF-8 text. The first call
// of main: on Windows it also connects stdout and stderr to the console the
// program was started from.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// The answers to the start-up question.
enum class Answer {
  Yes,
  No,
  Closed,    // the question's window was closed, or a stop signal came: the program ends
  NotAsked,  // there is nothing to ask on (no display)
};

// Asks a yes/no question in a message box; call CatchStopSignals first, so a
// stop signal while it is up answers Closed. After Yes, No or NotAsked the
// display the question opened stays open for the PlatformInit that follows
// (PlatformEnd closes it): a second connection made just after the first one
// closed can be refused, as an X server with no other client resets then.
// Under a handheld's game mode (the Steam Deck's, gamescope) nothing is
// asked: the answer is Yes, full screen.
Answer AskYesNo(const char* caption, const char* text);

// The two-letter code of the player's language ("de"): on Linux from the
// locale (LC_ALL, LC_MESSAGES, LANG), on Windows the user's language of the
// system's texts; "en" where none is set.
std::string PlayerLanguage();

// Opens the 832 x 624 picture (in a window, or offscreen) with sound and
// input. 0, or -1 with the reason on stderr when no picture can be made.
int PlatformInit(const PlatformConfig& config);
// After PlatformInit with open_window_later: opens the window and the sound
// device. 0, or -1 with the reason on stderr when no picture can be made
// (the platform is ended then). Otherwise it does nothing.
int PlatformOpenWindow();
void PlatformEnd();

// The frame loop: calls `frame` once per frame until it returns false, then
// `finish`, whose result is returned: the program's exit status. A desktop
// loops here; a browser calls `frame` from its animation frames instead, and
// this returns at once.
using FrameFunction = bool (*)(void* context);
using FinishFunction = int (*)(void* context);
int RunFrames(FrameFunction frame, FinishFunction finish, void* context);

// Tells `watch` (with `context`) when the game starts to stand still between
// frames, `still` (the player paused it, or its window lost the focus), and
// when it goes on, from within ProcessWindowMessages, before the frame the
// game stands still before; from PlatformInit to PlatformEnd. Null: nobody
// is told.
using StandStillWatch = void (*)(bool still, void* context);
void WatchStandingStill(StandStillWatch watch, void* context);

// ---------------------------------------------------------------------------
// Demos, traces and screenshots.

// Replaces the devices with `input` for the reads of the frames that follow,
// until called again; nullptr returns to the live keyboard and pad.
void SetScriptedInput(const FrameInput* input);
// While enabled, GetCalendarSeconds returns `seconds`.
void SetScriptedClock(bool enabled, int64_t seconds);
// Makes the next ProcessWindowMessages report that the window was closed.
void RequestQuit();

// From here on, an interrupt or termination signal (SIGINT, SIGTERM) makes
// the next ProcessWindowMessages report a close, as the window's close button
// does, and ends the start-up question. StopSignal returns the number of the
// signal that came, or 0.
void CatchStopSignals();
int StopSignal();

// Saves the picture drawn since the last PresentFrame as a PNG, completely or
// not at all. False, with the reason, when it cannot be written.
bool SaveScreenshot(const char* path, std::string* reason);

// Seconds from a steady clock, for measuring (never read by the game rules).
double GetMonotonicSeconds();

// `data` compressed as raw DEFLATE (RFC 1951: no zlib or gzip wrapping), for
// a run's link. False, with the reason, where the program has no compressor
// (the page, which compresses with the browser's own).
bool DeflateRaw(std::string_view data, std::string* out, std::string* reason);

// ---------------------------------------------------------------------------
// Watching a replay: the player's requests, and frames run without being
// seen or heard. None of it reaches the game's picture, trace or screenshots.

enum class ViewerCommand {
  Pause,         // pauses, or plays on
  StepBack,      // one frame back (paused)
  StepForward,   // one frame on (paused)
  Slower,        // the next speed down
  Faster,        // the next speed up
  ToStart,       // to the first frame
  ToEnd,         // to the replay's last frame
  Seek,          // to frame `value`
  SetSpeed,      // to speed `value` (an index into the viewer's speeds)
  PlayFromHere,  // the player takes over at the frame shown
};
// Each request's name, in the order above: the page asks for them by name
// (rungs_viewer in system_web.cpp).
inline constexpr const char* VIEWER_COMMAND_NAMES[] = {
    "pause",    "step-back", "step-forward", "slower",    "faster",
    "to-start", "to-end",    "seek",         "set-speed", "play-from-here",
};
static_assert(std::size(VIEWER_COMMAND_NAMES) ==
              static_cast<size_t>(ViewerCommand::PlayFromHere) + 1);
struct ViewerRequest {
  ViewerCommand command;
  int64_t value;
};

// While watching, the viewer's keys (Space, comma and full stop, [ and ],
// Home and End) and the page's controls make requests instead of reaching
// the game.
void WatchReplay(bool watching);
// The next request made since the last ProcessWindowMessages; false when none.
bool TakeViewerRequest(ViewerRequest* request);

// What the viewer shows: the frame on show, the replay's last frame, the
// speed (its name, "1/4" to "MAX"), whether it is paused, and how far a
// seek under way has come. A desktop draws it in a line over the picture
// when `noted` (paused, sped or slowed, seeking, or just asked something);
// the page shows it in its controls under the picture while watching and
// answers window.rungsFrame() from it.
struct ViewerView {
  bool watching;
  bool noted;
  int64_t frame;
  int64_t last_frame;
  const char* speed;
  bool paused;
  int seeking;  // a seek under way: the part run, 0 to 99 percent; -1: none
};
void ShowViewer(const ViewerView& view);

// ---------------------------------------------------------------------------
// What the program tells the player beside the game: a desktop draws it in
// lines over the picture where the game's own has no text, the page beside
// its picture (its own controls). None of it reaches the game's picture,
// trace or screenshots.

// What the game shows: the title picture, its instructions, a game under
// way, or its end (game over, the high score, the ending).
enum class SceneShown { Title, Instructions, Playing, Over };
// The scene the next frame shows, for where the lines go: on the title,
// with the keys and pad buttons of each action (from the settings); in a
// game, clear of its HUD rows; at its end, the board's lines.
void ShowScreen(SceneShown scene);
// The board's line while no game is played ("for the board as Ada"): a
// text that lives on, or nullptr for none.
void SetBoardLine(const char* text);
// A line told for a few seconds (BOARD_NOTE_SECONDS), one at a time, each
// in its turn: the board's answer to a run, where a run is kept. The text
// is copied.
void ShowBoardNote(const char* text);
inline constexpr int BOARD_NOTE_SECONDS = 6;

// A ghost: the figure of another run of the same stage, drawn see-through
// over the picture (never into it), in a look of its own. Each of its
// pictures is drawn as the game drew it: an image from (x, y), or one
// turned by `angle` about its centre (x, y).
struct FigureDraw {
  int image;
  int x, y;
  bool turned;
  double angle;
};
struct GhostFigure {
  int count;  // 0 to 2
  FigureDraw draws[2];
};
// The ghost's figure of the frame that ran last; nullptr for none. The
// player hides and shows ghosts with G (and the settings); the figure is
// copied.
void ShowGhost(const GhostFigure* figure);

// The time of each stage the game has cleared so far, as the program says
// it ("0:41.50"), and its difference to the ghost's time of that stage and
// to the player's best ("-0:01.20": ahead, green; "+0:00.50": behind, red;
// "" for none). A desktop shows them in lines over the picture, right of
// the HUD's band; `count` 0 shows none. The rows are copied.
struct StageTimeRow {
  int stage;  // 1 to 4
  char time[16];
  char ghost[16];
  char best[16];
};
void ShowStageTimes(const StageTimeRow* rows, int count);

// Drops the calls of the frame that ran last without drawing them: a frame
// of the game that is not shown (sped past or sought through).
void DropFramePicture();
// While muted, the frames' sounds are in the call log but are not heard;
// all sound stops when it starts. When it ends, the tunes the game left
// playing start again.
void MuteFrames(bool muted);
// Every sound stops, tunes too: the game starts again from its first frame.
void StopAllSounds();

// ---------------------------------------------------------------------------
// The player's own files.

// The folder the player's scores are kept in, made if need be: on Linux
// $XDG_DATA_HOME/rungs (by default ~/.local/share/rungs), on Windows
// %APPDATA%\Rungs, in the page a folder of the page's own storage. "" with
// the reason when there is none (no home folder, a file in the way).
std::string ScoresFolder(std::string* reason);
// The folder the player's settings (settings.ini) are kept in, made if need
// be: on Linux $XDG_CONFIG_HOME/rungs (by default ~/.config/rungs), on
// Windows %APPDATA%\Rungs (beside the scores), in the page the scores'
// folder. "" with the reason when there is none.
std::string SettingsFolder(std::string* reason);

// The name for a board that the player gave in the settings box (kept in
// settings.ini), for a --board without --name; "" when none was given.
std::string SavedBoardName();

// After the files in the scores folder changed: the page copies them to the
// browser's storage. Elsewhere the files are already where they stay.
void KeepScores();

// After a game ended (lost or won): the demo of the run from the program's
// start, which the page offers as a link ("Share this run"). Elsewhere a run
// is shared from a file (rungs --link).
void OfferRun(const std::string& demo_text);

// What a game a person plays shows after each frame, with the score and
// the stage (1 to 4). The page shows beside the picture what the player can
// do at each (how to start, a game's result); elsewhere it is not used.
void ShowScene(SceneShown scene, int score, int stage);

// Work done behind the frame loop (the scores saved), one job after another
// with the platform's own loading; in the page, between two frames. The
// context must live until the job is done; every job must be waited for
// before PlatformEnd, which drops those not started (`stopping` is set for
// the one under way).
using BackgroundJob = void (*)(void* context, const std::atomic<bool>& stopping);
long StartBehind(BackgroundJob job, void* context);
void WaitBehind(long ticket);
