// The browser: the page starts the program once it has its answers (the
// start-up question, a demo fetched into the in-memory files) and the
// browser runs the frames from its animation frames. Files live in memory:
// the pictures, sounds and font are preloaded there, the page reads the
// trace and the recorded demo from there, and it keeps the scores' folder in
// the browser's storage.
#include "platform/sdl/system_web.h"

#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/common/files.h"
#include "platform/sdl/letterbox.h"
#include "platform/sdl/loader.h"
#include "platform/sdl/platform_state.h"
#include "platform/sdl/settings.h"
#include "platform/sdl/system.h"
#include "platform/sdl/tick_pacer.h"
#include "platform/shell.h"

namespace {

// A headless run plays as fast as it can, in slices short enough to keep the
// page responsive between them.
constexpr double kHeadlessSlice = 0.010;
// Frames in a row that showed nothing new, after which the ticks come from
// timers (see PlanNextTick).
constexpr int kStillFrames = 2;

// The page's frames, and its loader. A page has no threads of its own here:
// the loader's jobs wait in order and run on the game's thread, those a
// ticket needs when it is waited for, and the rest one a tick once the
// first picture is up. (Run as they are added, the sounds would all decode
// before the title shows.)
struct Page {
  FrameFunction frame = nullptr;
  FinishFunction finish = nullptr;
  void* context = nullptr;
  TickPacer pacer;
  int frames_run = 0;
  int whole_scale_told = -1;  // what the page was last told of the whole scale: none yet
  int unshown_frames = 0;     // frames in a row that showed nothing new, up to kStillFrames
  bool on_timer = false;      // the ticks come from timers, not animation frames
  SceneShown scene = SceneShown::Title;  // what the game shows (ShowScene)
  int score = 0, stage = 1;
  int state_told = -1;  // the state the page was last told: none yet
  int score_told = -1, stage_told = -1;
  Settings settings_told;  // the settings the page was last told of
  bool settings_told_once = false;

  JobQueue loader{JobQueue::Runner::Caller};
};
Page page;

// The page learns that the frames have started (the program's main returns
// at once), counts the frames run (the browser shows each as the tick
// returns) and, at the end, gets the exit status the desktop program would
// have.
EM_JS(void, TellPageFramesStarted, (), { Module['rungsFramesStarted'] = true; });
EM_JS(void, TellPageFrameRun, (), {
  if (!window['rungsFrames']) window['rungsFirstFrameTime'] = performance.now();
  window['rungsFrames'] = (window['rungsFrames'] || 0) + 1;
});
EM_JS(void, TellPageRunEnded, (int status), {
  if (Module['onRungsEnd']) Module['onRungsEnd'](status);
});

void EndFrames() {
  emscripten_cancel_main_loop();
  const int status = page.finish(page.context);
  std::fflush(stdout);
  std::fflush(stderr);
  TellPageRunEnded(status);
}

EM_JS(int, PageHidden, (), { return document.hidden ? 1 : 0; });

// An animation frame costs the browser a frame's work of its own whether the
// canvas was drawn or not, about as much as a still title's whole frame. So
// while the picture stands still (frames that showed nothing new, or the
// game standing still), the ticks come from a timer set for the next
// frame's time, `wait` seconds from now; the first frame that shows
// something new goes back to the animation frames. The frames are the same
// either way.
void PlanNextTick(bool shown, double wait) {
  if (shown) {
    page.unshown_frames = 0;
    if (page.on_timer) emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
    page.on_timer = false;
    return;
  }
  if (page.unshown_frames < kStillFrames) ++page.unshown_frames;
  if (page.unshown_frames < kStillFrames) return;
  const int milliseconds = static_cast<int>(std::ceil(wait * 1000));
  emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, std::max(1, milliseconds));
  page.on_timer = true;
}

// What the page shows beside the picture follows the game: the title (how
// to start, the keys), the pause (its touch buttons), a game's end (its
// score and stage, to submit and share) and the settings in use.
EM_JS(void, TellPageState,
      (int paused, int settings_box, int muted, int scene, int score, int stage), {
        if (Module['onRungsState']) {
          Module['onRungsState']({
            paused : Boolean(paused),
            settingsBox : Boolean(settings_box),
            muted : Boolean(muted),
            scene :
                [ 'title', 'instructions', 'playing', 'over' ][scene], score : score, stage : stage
          });
        }
      });
EM_JS(void, TellPageSettings, (), {
  if (Module['onRungsSettings']) Module['onRungsSettings']();
});

// Told when it changes (a few bits, compared after every tick).
void TellPageWhatChanged() {
  const int scene = static_cast<int>(page.scene);
  const bool paused = PlayerPaused();
  const bool box = SettingsBoxOpen();
  const bool muted = SoundMuted();
  const int state = (paused ? 1 : 0) | (box ? 2 : 0) | (muted ? 4 : 0) | (scene << 3);
  if (state != page.state_told || page.score != page.score_told || page.stage != page.stage_told) {
    page.state_told = state;
    page.score_told = page.score;
    page.stage_told = page.stage;
    TellPageState(paused, box, muted, scene, page.score, page.stage);
  }
  if (!page.settings_told_once || !(CurrentSettings() == page.settings_told)) {
    page.settings_told = CurrentSettings();
    page.settings_told_once = true;
    TellPageSettings();
  }
}

// One browser tick. The browser shows the picture after it returns.
void Tick(void*) {
  if (platform.config.headless) {
    const double end = GetMonotonicSeconds() + kHeadlessSlice;
    do {
      if (!page.frame(page.context)) return EndFrames();
    } while (GetMonotonicSeconds() < end);
    return;
  }
  // A hidden page has no animation frames: its timer ticks wait as well.
  if (page.on_timer && PageHidden()) return;
  const long long presents = platform.presents;
  // A page cannot wait inside a frame: while the game stands still it skips
  // its ticks instead, and starts afresh when it plays on.
  const bool still = StandStill();
  TellPageWhatChanged();
  if (still) return PlanNextTick(platform.presents != presents, TickPacer::kFramePeriod);
  if (!page.pacer.FrameDue(GetMonotonicSeconds())) return;
  if (!page.frame(page.context)) return EndFrames();
  TellPageFrameRun();
  if (page.frames_run < 2) ++page.frames_run;  // counted as far as the rule needs
  if (page.frames_run > 1) page.loader.RunNext();
  PlanNextTick(platform.presents != presents, page.pacer.UntilDue(GetMonotonicSeconds()));
}

}  // namespace

int RunFrames(FrameFunction frame, FinishFunction finish, void* context) {
  page.frame = frame;
  page.finish = finish;
  page.context = context;
  page.pacer.Start(GetMonotonicSeconds());
  TellPageFramesStarted();
  // With a window, the animation frames (requestAnimationFrame); headless,
  // ticks that follow one another at once.
  emscripten_set_main_loop_arg(Tick, nullptr, 0, false);
  if (platform.config.headless) emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
  return 0;  // the exit status goes to the page at the end
}

// The browser presents the canvas after each tick that drew into it: no
// waiting here. A tick whose picture is the one on show leaves the canvas
// untouched, so the browser has nothing new to put on the screen.
void StartPacing() {}
void ReanchorPacing() {
  page.pacer.Start(GetMonotonicSeconds());
}
void PaceAndPresent(bool show) {
  if (!show) return;
  SDL_RenderPresent(platform.renderer);
  ++platform.presents;
}
void EndPacing() {}

// Nothing to quieten: stderr is the console, and SDL writes little there.
QuietStderr::QuietStderr() {
  saved_ = -1;
}
QuietStderr::~QuietStderr() {}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);  // the page passes UTF-8
}

// A page sees no installed fonts: the game's own font is used.
std::string SystemFontFile(const char*, bool) {
  return "";
}

void EndSystemFontLookup() {}

// The page asks the question before the program starts and passes the
// answer as an option, so this is never reached; full screen is the page's.
// The page asks the question in the browser's language itself.
std::string PlayerLanguage() {
  return "en";
}

Answer AskWithSystemDialog(const char*, const char*) {
  return Answer::NotAsked;
}

// The page's scores live in a folder of its in-memory files that the page
// fills from the browser's storage (IndexedDB) before the program starts.
std::string ScoresFolder(std::string* reason) {
  const std::string folder = PAGE_SCORES_FOLDER;
  return MakeFolder(folder, reason) ? folder : "";
}

// The page copies the folder back to the browser's storage (which takes a
// moment, after this returns), tells its other tabs, and shows the table.
EM_JS(void, TellPageScoresChanged, (), {
  if (Module['onRungsScores']) Module['onRungsScores']();
});

// The settings are kept beside the scores.
std::string SettingsFolder(std::string* reason) {
  return ScoresFolder(reason);
}

void KeepScores() {
  TellPageScoresChanged();
}

// The run's demo goes to the page (web/share.js) as text.
EM_JS(void, TellPageRun, (const char* text, int size), {
  if (Module['onRungsRun']) Module['onRungsRun'](UTF8ToString(text, size));
});

void OfferRun(const std::string& demo_text) {
  TellPageRun(demo_text.c_str(), static_cast<int>(demo_text.size()));
}

// A page has no signals to wait for.
ModalBox::ModalBox() {}
ModalBox::~ModalBox() {}

// No handheld's game mode is told here.
bool SystemHandheldGameMode() {
  return false;
}

// The page draws with WebGL, on the graphics card where there is one.
bool SystemHasGraphicsCard() {
  return true;
}

// The canvas's pixels are the picture's, 832 x 624 on any screen: the page
// scales the canvas to the room it has (web/page.js), so a frame costs the
// same on a phone as in a small window. (A canvas of the screen's size
// costs its pixels in every frame: a software-drawn page fell to a fifth
// of its frames a second on a large screen.)
bool SystemScalesWindow() {
  return true;
}

bool SystemAsksBoardName() {
  return true;
}

// Where the page puts its canvas in a stage of `width` x `height` display
// pixels, by the program's own rule (PageLetterboxRect), as JSON:
// {"x":..,"y":..,"w":..,"h":..,"sharp":true}, in display pixels.
extern "C" EMSCRIPTEN_KEEPALIVE const char* rungs_picture_box(int width, int height, int whole) {
  static std::string answer;
  const Letterbox box = PageLetterboxRect(width, height, whole != 0);
  answer = "{\"x\":" + std::to_string(box.x) + ",\"y\":" + std::to_string(box.y) +
           ",\"w\":" + std::to_string(box.w) + ",\"h\":" + std::to_string(box.h) +
           ",\"sharp\":" + (LetterboxIsWhole(box) ? "true" : "false") + "}";
  return answer.c_str();
}

// The page learns the rule when it changes (the settings box, or
// --integer-scale), and lays the canvas out again.
EM_JS(void, TellPageWholeScale, (int whole), {
  if (Module['onRungsWholeScale']) Module['onRungsWholeScale'](Boolean(whole));
});

void UseWholeScale(bool whole_factors) {
  if (page.whole_scale_told == static_cast<int>(whole_factors)) return;
  page.whole_scale_told = whole_factors;
  TellPageWholeScale(whole_factors);
}

// Full screen is the page's (the whole page, with the lines under the
// picture), also from the settings box: a canvas in full screen of its own
// would take the screen's size. The browser grants it for a few seconds
// after a key press, and the settings box switches it in the next frame.
EM_JS(void, TogglePageFullScreen, (), {
  if (Module['rungsToggleFullScreen']) Module['rungsToggleFullScreen']();
});
EM_JS(int, PageFullScreen, (), { return document.fullscreenElement ? 1 : 0; });

void ToggleSystemFullScreen() {
  TogglePageFullScreen();
}

bool SystemFullScreen() {
  return PageFullScreen() != 0;
}

JobQueue& LoaderQueue() {
  return page.loader;
}

// The page's touch controls (web/touch.js): `action` is the name of one of
// the settings' actions as settings.ini names it ("left", "jump"...), `down`
// 1 when its control is touched and 0 when let go. Another name is ignored.
extern "C" EMSCRIPTEN_KEEPALIVE void rungs_touch(const char* action, int down) {
  for (int row = 0; row < kActionCount; ++row) {
    if (std::strcmp(action, ACTIONS[row].saved) == 0) TouchAction(row, down != 0);
  }
}

// The page makes a run's link with the browser's own compressor (web/share.js).
bool DeflateRaw(std::string_view, std::string*, std::string* reason) {
  *reason = "the page makes its links itself";
  return false;
}

// The replay viewer's controls under the picture (web/viewer.js): their
// requests, by name ("seek", VIEWER_COMMAND_NAMES), and what they show, told
// after every frame. Another name is ignored.
extern "C" EMSCRIPTEN_KEEPALIVE void rungs_viewer(const char* command, double value) {
  for (size_t row = 0; row < std::size(VIEWER_COMMAND_NAMES); ++row) {
    if (std::strcmp(command, VIEWER_COMMAND_NAMES[row]) == 0) {
      QueueViewerRequest(static_cast<ViewerCommand>(row), static_cast<int64_t>(value));
    }
  }
}

EM_JS(void, TellPageViewer,
      (int watching, double frame, double last_frame, const char* speed, int paused, int seeking), {
        window['rungsShownFrame'] = frame;
        if (Module['onRungsViewer']) {
          Module['onRungsViewer'](Boolean(watching), frame, last_frame, UTF8ToString(speed),
                                  Boolean(paused), seeking);
        }
      });

// The page shows the board's state and its answers beside the picture, and
// the keys under it, from its own side.
void ShowScreen(SceneShown) {}

void SetBoardLine(const char*) {}

void ShowBoardNote(const char*) {}

EM_JS(void, TellPageStageTimes, (const char* rows), {
  if (Module['onRungsStageTimes']) Module['onRungsStageTimes'](JSON.parse(UTF8ToString(rows)));
});

// The stage times go to the page's table beside the picture, as JSON:
// [{"stage":1,"time":"0:41.50","ghost":"-0:01.20","best":""},...].
void ShowStageTimes(const StageTimeRow* rows, int count) {
  constexpr int kRows = 4;            // the game's stages
  static char text[kRows * 128 + 8];  // each row's three texts at most 15 letters
  size_t used = 0;
  text[used++] = '[';
  for (int i = 0; i < count && i < kRows; ++i) {
    const StageTimeRow& row = rows[i];
    used += std::snprintf(text + used, sizeof text - used,
                          "%s{\"stage\":%d,\"time\":\"%s\",\"ghost\":\"%s\",\"best\":\"%s\"}",
                          i > 0 ? "," : "", row.stage, row.time, row.ghost, row.best);
  }
  std::snprintf(text + used, sizeof text - used, "]");
  TellPageStageTimes(text);
}

void ShowViewer(const ViewerView& view) {
  TellPageViewer(view.watching, static_cast<double>(view.frame),
                 static_cast<double>(view.last_frame), view.speed, view.paused, view.seeking);
}

void ShowScene(SceneShown scene, int score, int stage) {
  page.scene = scene;
  page.score = score;
  page.stage = stage;
}

// The page's own controls for what the keyboard does beside the game (its
// touch buttons of the pause and its settings box): "sound" switches the
// sound off or on (1 when now off), "quit" ends the game from the pause (as
// Q does), "music" and "effects" set a volume to `value` and "whole-scale"
// the whole scale rule and "ghost" whether a ghost raced is shown, used at
// once and saved. Another name is ignored.
extern "C" EMSCRIPTEN_KEEPALIVE int rungs_page_command(const char* command, int value) {
  const std::string_view name = command;
  if (name == "sound") {
    const bool muted = ToggleMute();
    ShowNote(muted ? "SOUND OFF" : "SOUND ON");
    return muted ? 1 : 0;
  }
  if (name == "quit") {
    if (PlayerPaused()) RequestQuit();
    return 0;
  }
  Settings settings = CurrentSettings();
  if (name == "music") {
    settings.music_volume = std::clamp(value, 0, kMaxVolume);
  } else if (name == "effects") {
    settings.effects_volume = std::clamp(value, 0, kMaxVolume);
  } else if (name == "whole-scale") {
    settings.whole_scale = value != 0;
  } else if (name == "ghost") {
    settings.ghost_shown = value != 0;
  } else {
    return 0;
  }
  if (settings == CurrentSettings()) return 0;
  UseSettings(settings);
  RedrawOverlay();  // the settings box, if the keyboard has it open
  SaveSettings();
  return 0;
}

// The settings in use, for the page to show: the volumes, the whole scale
// rule and each action's key and pad button by the settings box's names, as
// JSON: {"music":10,"effects":10,"wholeScale":false,"keys":{"left":"LEFT",..},
// "buttons":{"left":"DPAD LEFT",..}}, the actions by settings.ini's names.
extern "C" EMSCRIPTEN_KEEPALIVE const char* rungs_page_settings() {
  static std::string answer;
  const Settings& settings = CurrentSettings();
  answer = "{\"music\":" + std::to_string(settings.music_volume) +
           ",\"effects\":" + std::to_string(settings.effects_volume) +
           ",\"wholeScale\":" + (settings.whole_scale ? "true" : "false") +
           ",\"ghost\":" + (settings.ghost_shown ? "true" : "false");
  for (const bool keys : {true, false}) {
    answer += keys ? ",\"keys\":{" : ",\"buttons\":{";
    for (int a = 0; a < kActionCount; ++a) {
      char label[16];
      if (keys) KeyLabel(settings.keys[a], label, sizeof label);
      const char* shown = keys ? label : ButtonLabel(settings.buttons[a]);
      answer += std::string(a ? "," : "") + "\"" + ACTIONS[a].saved + "\":\"";
      for (const char* c = shown; *c; ++c) {
        if (*c == '"' || *c == '\\') answer += '\\';
        answer += *c;
      }
      answer += '"';
    }
    answer += '}';
  }
  answer += '}';
  return answer.c_str();
}
