// Start-up and shut-down, and the window's messages.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/common/call_log.h"
#include "platform/sdl/data_root.h"
#include "platform/sdl/loader.h"
#include "platform/sdl/platform_state.h"
#include "platform/sdl/settings.h"
#include "platform/sdl/system.h"

PlatformState platform;

namespace {

// For the start-up benchmark (bench/startup.sh), under
// RUNGS_NOTE_FIRST_PICTURE: the wall clock's time of `what`, in nanoseconds.
void NoteTime(const char* what) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::fprintf(
      stderr, "rungs: %s at %lld\n", what,
      static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

// The window's state as the player and the window system leave it.
struct WindowState {
  bool quit = false;  // the window was closed, Q pressed while paused or RequestQuit called
  bool had_focus = false;
  bool focused = false;
  bool paused_by_player = false;          // P, Pause, Esc or the pad's Start
  bool standing_still = false;            // the game runs no frames; the sounds wait
  int frames = 0;                         // frames since the start, counted up to 2
  bool note_first_shown = false;          // RUNGS_NOTE_FIRST_PICTURE is set: the times are noted
  StandStillWatch still_watch = nullptr;  // told when the game starts and stops standing still
  void* still_watch_context = nullptr;
};
WindowState window;

// The game stands still while the player has paused it, and while a window
// that had focus has lost it (one that never had focus, with no window
// manager, runs on).
bool Paused() {
  return window.paused_by_player || (window.had_focus && !window.focused);
}

void SetPlayerPause(bool paused, bool from_pad) {
  window.paused_by_player = paused;
  if (paused) {
    ShowPauseBox(from_pad);
  } else {
    HidePauseBox();
  }
}

// The player's own keys, which are not game keys: no hold count sees them.
// The pause key (P unless the player chose another), Pause and Esc pause and
// resume; Q while paused ends the game as the window's close button does, S
// opens the settings; M switches the sound off and on, G the ghost (unless
// an action has G), which the settings keep.
bool GivenToAnAction(const Settings& settings, SDL_Scancode key) {
  for (int a = 0; a < kActionCount; ++a) {
    if (settings.keys[a] == key) return true;
  }
  return false;
}

void ToggleGhost() {
  Settings settings = CurrentSettings();
  settings.ghost_shown = !settings.ghost_shown;
  UseSettings(settings);
  SaveSettings();
  ShowNote(settings.ghost_shown ? "GHOST ON" : "GHOST OFF");
  ForgetShownPicture();
}

void HandlePlayerKey(const SDL_Keysym& key) {
  if (HandleViewerKey(key.sym)) return;
  if (key.scancode == CurrentSettings().keys[ACTION_PAUSE]) {
    SetPlayerPause(!window.paused_by_player, false);
    return;
  }
  switch (key.sym) {
    case SDLK_PAUSE:
    case SDLK_ESCAPE:
      SetPlayerPause(!window.paused_by_player, false);
      break;
    case SDLK_q:
      if (window.paused_by_player) window.quit = true;
      break;
    case SDLK_s:
      if (window.paused_by_player) OpenSettingsBox();
      break;
    case SDLK_m:
      ShowNote(ToggleMute() ? "SOUND OFF" : "SOUND ON");
      break;
    case SDLK_g:
      if (!GivenToAnAction(CurrentSettings(), key.scancode)) ToggleGhost();
      break;
  }
}

// The pad's: its pause button (Start unless the player chose another)
// pauses and resumes, Back while paused opens the settings.
void HandlePlayerButton(int button) {
  if (button == CurrentSettings().buttons[ACTION_PAUSE]) {
    SetPlayerPause(!window.paused_by_player, true);
  } else if (!window.paused_by_player && HandleViewerButton(button)) {
    // A replay watched takes it.
  } else if (button == SDL_CONTROLLER_BUTTON_BACK && window.paused_by_player) {
    OpenSettingsBox();
  }
}

bool IsFullScreenKey(const SDL_KeyboardEvent& key) {
  const SDL_Keycode sym = key.keysym.sym;
  return sym == SDLK_F11 ||
         ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT));
}

// The window shows its picture afresh when it may have lost it or shows it
// otherwise: uncovered, shown, resized, moved to another display, its focus
// come or gone. Uncovered while the game stands still, it is shown at once.
void HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      window.had_focus = window.focused = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      window.focused = false;
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      break;
    default:
      return;
  }
  ForgetShownPicture();
  if (event.event == SDL_WINDOWEVENT_EXPOSED && Paused()) ShowAgain();
}

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      window.quit = true;
      break;
    case SDL_WINDOWEVENT:
      HandleWindowEvent(event.window);
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // The pictures drawn into lost their pixels (Direct3D, say).
      ForgetFramePicture();
      ForgetShownPicture();
      break;
    case SDL_KEYDOWN:
      NoteDeviceUsed(false);
      if (IsFullScreenKey(event.key)) {
        if (!event.key.repeat) ToggleFullScreen();
      } else if (SettingsBoxOpen()) {
        HandleSettingsBoxEvent(event);
      } else if (!event.key.repeat) {
        HandlePlayerKey(event.key.keysym);
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      NoteDeviceUsed(true);
      if (SettingsBoxOpen()) {
        HandleSettingsBoxEvent(event);
      } else {
        HandlePlayerButton(event.cbutton.button);
      }
      break;
    case SDL_TEXTINPUT:
      if (SettingsBoxOpen()) HandleSettingsBoxEvent(event);
      break;
    case SDL_MOUSEBUTTONDOWN:
      // A click plays on (but not from the settings box).
      if (window.paused_by_player && !SettingsBoxOpen()) SetPlayerPause(false, false);
      break;
    default:
      HandleDeviceEvent(event);
      break;
  }
}

}  // namespace

// Whether the loop is to end: the window was closed or a stop signal came.
bool QuitAsked() {
  return window.quit || StopSignal() != 0;
}

bool PlayerPaused() {
  return window.paused_by_player;
}

// Shows the last picture again while the game stands still, when the window
// does not show it as it is now (uncovered, the pause box come or changed).
void ShowAgain() {
  if (!WindowPictureStale(false)) return;
  ComposeWindow();
  SDL_RenderPresent(platform.renderer);
  ++platform.presents;
  SDL_SetRenderTarget(platform.renderer, platform.picture);
}

namespace {

// Every hint is set before SDL starts: before the question, and again before
// the game (SDL_Quit forgets them), ahead of any thread of SDL's own (the
// sound device's reads the hints while it opens). SDL leaves the signals to
// the program (CatchStopSignals); a window that never gets keyboard focus (a
// desktop without a window manager) still reads its pad, and a window that
// loses focus pauses anyway.
void SetHints() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
}

}  // namespace

Answer AskYesNo(const char* caption, const char* text) {
  SetHints();
  // The display is started here and kept for the game's window: PlatformInit
  // starts the video again on top (SDL counts the starts) and PlatformEnd's
  // SDL_Quit ends both.
  {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Answer::NotAsked;
  }
  // A handheld's game mode shows the game full screen whatever it asks, and
  // its player may have no keyboard: the answer is full screen.
  if (SystemHandheldGameMode()) return Answer::Yes;
  // A display that could not be opened (an X server that is resetting, say)
  // leaves SDL on a driver that shows nothing: nothing is asked there, and
  // the game's window tries the display afresh.
  if (VideoShowsNothing()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return Answer::NotAsked;
  }
  const Answer answer = AskWithSystemDialog(caption, text);
  if (answer == Answer::Closed) SDL_Quit();  // no game follows
  return answer;
}

namespace {

// The window (or the offscreen picture), the renderer and the sound device,
// and what needs them. False, with the reason on stderr and the platform
// ended, when there is no picture.
bool OpenWindow() {
  platform.window_pending = false;
  if (!InitVideo()) {
    FreeFonts();
    EndSystemFontLookup();
    EndVideo();
    EndAudio();
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
    platform.running = false;
    return false;
  }
  // The pads before the sound: starting the pads adds to SDL's hints, which
  // are not safe to change while the sound's thread reads them as it starts.
  InitInput();
  InitAudio();
  InitOverlay();
  if (!platform.config.headless) LoadSettings();
  if (!platform.config.headless) StartPacing();
  ReadLiveInput();
  return true;
}

}  // namespace

int PlatformInit(const PlatformConfig& config) {
  if (platform.running) return 0;
  platform = {};
  platform.config = config;
  window = {};
  window.note_first_shown = std::getenv("RUNGS_NOTE_FIRST_PICTURE") != nullptr;
  const bool headless = config.headless;
  SetHints();
  if (SDL_Init(headless ? 0 : SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "rungs: cannot start SDL: %s\n", SDL_GetError());
    return -1;
  }
  DataRoot(headless);
  IMG_Init(IMG_INIT_PNG);
  if (TTF_Init() != 0) std::fprintf(stderr, "rungs: no text: %s\n", TTF_GetError());
  // The system's font look-up and the mixer's library are made ready behind
  // the window's opening.
  if (!headless) LookUpFaceBehind(kOverlayFace);
  PrepareAudio();
  platform.running = true;
  platform.window_pending = true;
  if (config.open_window_later && !headless) return 0;
  return OpenWindow() ? 0 : -1;
}

int PlatformOpenWindow() {
  if (!platform.running || !platform.window_pending) return 0;
  return OpenWindow() ? 0 : -1;
}

void PlatformEnd() {
  if (!platform.running) return;
  platform.running = false;
  if (!platform.config.headless) EndPacing();
  EndSettingsBox();
  EndSettings();
  ResetCallLog();
  EndOverlay();
  FreeFonts();
  EndSystemFontLookup();
  // The window goes first: closing the sound device waits while SDL plays
  // out what it holds.
  EndVideo();
  if (window.note_first_shown) NoteTime("window closed");
  EndAudio();
  EndInput();
  TTF_Quit();
  IMG_Quit();
  SDL_Quit();
  ResetDataRoot();
  platform = {};
  window = {};
}

int PresentFrame() {
  if (platform.running) DrawFramePicture();  // the frame that ran last
  ClearCallLog();
  if (!platform.running) return 1;
  if (platform.config.headless) return 0;
  // The game has asked for its pictures, sounds and letters by the first
  // (blank) frame: the overlay's letters come after them.
  if (window.frames == 0) InitOverlayLetters();
  // A frame whose picture is the one on show (the title, a paused replay)
  // keeps its time, and the window its picture.
  const bool show = WindowPictureStale(TakePictureChange());
  if (show) ComposeWindow();
  // The first frame is the blank one of the start; the second, the game's
  // first, which may have waited for the letters and the tune the loader
  // makes. Both are shown at once: the frames' timetable starts from the
  // second.
  if (window.frames >= 2) {
    PaceAndPresent(show);
  } else if (show) {
    SDL_RenderPresent(platform.renderer);
    ++platform.presents;
  }
  if (window.frames < 2 && ++window.frames == 2) {
    ReanchorPacing();
    if (window.note_first_shown) NoteTime("first picture shown");
    // What the title did not wait for is made now, ahead of the frames that
    // use it (unless the run ends here).
    if (!QuitAsked()) {
      MakeImageTextures();
      MakeKeptPicture();
      MakeOverlayPicture();
    }
  }
  SDL_SetRenderTarget(platform.renderer, platform.picture);
  return 0;
}

bool StandStill() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  // The page's pause control pauses and plays on as the pause key does
  // (the settings box, opened from the pause by the keyboard, is left to it).
  while (TakeTouchPause()) {
    if (!SettingsBoxOpen()) SetPlayerPause(!window.paused_by_player, false);
  }
  const bool still = Paused() && !QuitAsked();
  const bool changed = still != window.standing_still;
  window.standing_still = still;
  if (changed) PauseSounds(still);
  if (changed && window.still_watch != nullptr)
    window.still_watch(still, window.still_watch_context);
  if (changed && !still) ReanchorPacing();
  // The frame that ran last stays on show, dimmed with the pause box while
  // the player paused (shown afresh for the note's sake).
  if (still && (changed || window.paused_by_player)) ShowAgain();
  return still;
}

int ProcessWindowMessages() {
  if (platform.running && !platform.config.headless) {
    // A desktop waits here for the next event while the game stands still,
    // using little of the processor. (A page never waits here: its tick has
    // just taken the window's events, and skips the frame while still.)
    while (StandStill()) SDL_WaitEventTimeout(nullptr, 100);
    ReadLiveInput();
  }
  return QuitAsked() ? 1 : 0;
}

void RequestQuit() {
  window.quit = true;
}

void WatchStandingStill(StandStillWatch watch, void* context) {
  window.still_watch = watch;
  window.still_watch_context = context;
}

long StartBehind(BackgroundJob job, void* context) {
  return AddJob(job, context);
}

void WaitBehind(long ticket) {
  WaitFor(ticket);
}
