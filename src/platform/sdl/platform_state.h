// What the platform's units share: the window, the renderer and the picture,
// and the steps of start-up and shut-down that each unit owns.
#pragma once

#include <SDL.h>

#include <string>

#include "platform/platform.h"
#include "platform/probe.h"
#include "platform/shell.h"

// What every unit reads: the configuration, the window, the renderer and the
// picture. Each unit keeps the rest of its state to itself.
struct Settings;

struct PlatformState {
  PlatformConfig config;
  bool running = false;         // between a successful PlatformInit and PlatformEnd
  bool window_pending = false;  // PlatformInit left the window to PlatformOpenWindow

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  // The 832 x 624 picture that the game draws into: a render target in a
  // window; headless, the renderer draws straight into `offscreen`.
  SDL_Texture* picture = nullptr;
  SDL_Surface* offscreen = nullptr;
  bool retrace_wait = false;  // the renderer waits for the retrace (until the pacer stops it)
  // Pictures given to the window since the start. The window keeps showing
  // the last one: a frame that would show it again is not presented.
  long long presents = 0;
};

extern PlatformState platform;

// platform.cpp
// Takes the window's events so far and says whether the game stands still:
// paused by the player, or a window that had focus lost it, unless the game
// is to end. Standing still, the sounds wait and the last picture stays on
// show (with the pause box when the player paused); playing on, the sounds
// go on and the frames' timetable starts afresh. A desktop waits for events
// while it stands still (in ProcessWindowMessages), a page skips its ticks.
bool StandStill();
// Whether the game is to end: the window was closed, Q pressed while paused
// or a stop signal came.
bool QuitAsked();
// Shows the last picture again (with the pause box while paused), when the
// window does not show it as it is now.
void ShowAgain();
// Whether the player has paused the game (the pause box is up).
bool PlayerPaused();

// video.cpp
bool InitVideo();  // false, with the reason on stderr, when no picture can be made
// Whether SDL's video fell back to a driver that shows nothing (no display
// could be opened), which the user did not choose by name.
bool VideoShowsNothing();
void EndVideo();
// Makes the textures of every picture asked for (waiting for their decoding).
void MakeImageTextures();
void ComposeWindow();  // draws the picture letterboxed into the window
// The ghost's figure (ShowGhost) over the game's picture where the window
// shows it.
void DrawGhost(const SDL_Rect& picture);
// Whether the window's picture is out of date: the game's picture changed
// (`picture_changed`), or the overlay, or the window's size or scaling, or
// the window may have lost what it shows (ForgetShownPicture). False when
// presenting again would show the very picture on show.
bool WindowPictureStale(bool picture_changed);
// The window is to be given its picture afresh: uncovered, resized, switched
// to or from full screen, its focus come or gone.
void ForgetShownPicture();
void ToggleFullScreen();
bool FullScreen();

// video.cpp and text.cpp: draw one logged call into the render target.
void RenderImageCall(const CallRecord& call);  // Image or Rotated
void RenderTextCall(const CallRecord& call);

// picture_cache.cpp
void InitPictureCache();
// The picture kept for the frames that begin as the one before: made once
// the title is shown (the title's frame is drawn from black, the same).
void MakeKeptPicture();
void EndPictureCache();
// Draws the calls of the frame that ran last into the picture, once.
void DrawFramePicture();
// A new frame's calls begin (the picture waits for them).
void StartFramePicture();
// Whether the picture was drawn differently since the last call.
bool TakePictureChange();
// The renderer lost its textures' pixels: the picture is drawn afresh.
void ForgetFramePicture();

// text.cpp
// Finds the file of `face` (a string that lives on) behind the game, ahead
// of its letters: the system's font look-up starts there, in a window.
void LookUpFaceBehind(const char* face);
void FreeFonts();
// The platform's own text, drawn where the renderer draws now and left out of
// the call log; the width of an ASCII text in a font.
void DrawUnloggedText(int x, int y, const char* text, unsigned color, int font);
int TextWidth(const char* text, int font);
// The platform's own texts drawn since ForgetShownTexts (the overlay forgets
// them as it draws afresh): what the boxes over the picture say now.
void ForgetShownTexts();
int ShownTextCount();
const char* ShownText(int index);

// overlay.cpp
// What the platform shows over the game's picture in the window, never in it
// (so neither in the call log nor in a screenshot): the player's pause box,
// a short note, the viewer's line and the program's lines for the player.
// The overlay's letters are asked for once the game has asked for its own
// (InitOverlayLetters, at the first picture shown): the same face at the
// same sizes shares the game's.
constexpr const char* kOverlayFace = "FAMania";  // the game's own
void InitOverlay();
// The overlay's picture: made once the title is shown, or when something is
// shown over the picture before.
void MakeOverlayPicture();
void InitOverlayLetters();
void EndOverlay();
void ShowPauseBox(bool from_pad);
void HidePauseBox();
// The pause box's line: how to play on (with the key or the pad button the
// player gave the pause), open the settings and quit.
void PauseBoxLine(bool from_pad, char* line, size_t size);
void ShowNote(const char* text);       // for a second
void SetViewerLine(const char* text);  // under the HUD's rows; nullptr: none
// The keys (`pad`: the pad's buttons) of each action under `settings`, as
// the title and the pause box show them:
// "KEYS  WALK: LEFT/RIGHT  CLIMB: UP/DOWN  JUMP: X  PAUSE: P".
void ActionsLine(const Settings& settings, bool pad, char* line, size_t size);
// The program's lines for the player (ShowScreen, SetBoardLine and
// ShowBoardNote of platform/shell.h, on a desktop).
void SetOverlayScreen(SceneShown screen);
void SetOverlayBoardLine(const char* text);
void ShowOverlayBoardNote(const char* text);
// The stage times (ShowStageTimes), in the band under the HUD at the right
// while a game is played.
void SetOverlayStageTimes(const StageTimeRow* rows, int count);
// Draws the overlay afresh, after what it shows changed.
void RedrawOverlay();
// After a pad came or went: the overlay, once made, names its buttons.
void RedrawOverlayForPad();
// Whether the overlay's picture, or whether it is shown, changed since the
// last call (a note that has had its time goes here).
bool TakeOverlayChange();

// settings_box.cpp: the settings box, opened from the pause box; while it
// is open it takes the keyboard's and the pad's events.
void OpenSettingsBox();
void EndSettingsBox();  // closed, at the end
bool SettingsBoxOpen();
void HandleSettingsBoxEvent(const SDL_Event& event);
// Draws the box into the overlay's picture, with the overlay's fonts.
void DrawSettingsBox(int title_font, int line_font);
// Draws what is shown over the picture's rectangle in the window (scaled
// as the picture is: sharp at a whole factor).
void ComposeOverlay(const SDL_Rect& picture, bool whole_factor);

// audio.cpp, for the player's keys
void PauseSounds(bool paused);
bool ToggleMute();  // true when now muted
bool SoundMuted();
// The volumes of the music (the sounds started to loop) and of the effects
// (those played once), 0 to 10 each; M's mute is over both.
void SetSoundVolumes(int music, int effects);

// audio.cpp
// Starts the sounds: in a window, the mixer is made ready behind the game
// and sounds can be asked for at once; InitAudio, as the window opens,
// opens the sound device.
void PrepareAudio();
void InitAudio();
void EndAudio();

// input.cpp
void InitInput();
void EndInput();
void HandleDeviceEvent(const SDL_Event& event);
void ReadLiveInput();  // takes this frame's keyboard, pad and touch state
// The page's touch controls: an action's control held or let go. The moving
// and the jump reach the game as their keys do; a press of the pause is
// taken by the window's event handling (TakeTouchPause) as the pause key's.
void TouchAction(int action, bool down);
bool TakeTouchPause();
// The player's keys and pad buttons from here on.
void UseInputSettings(const Settings& settings);
// The device the player used last: a key pressed, or a pad's button. The
// boxes over the picture name the keys, or the buttons as that pad prints
// them (PadStyleInUse: Xbox-style without a game controller).
void NoteDeviceUsed(bool pad);
bool PadInUse();
enum class PadStyle;
PadStyle PadStyleInUse();

// pacing.cpp
void StartPacing();
void ReanchorPacing();
// Waits for the frame's time, then shows it when `show`; a frame not shown
// leaves the window as it is.
void PaceAndPresent(bool show);
void EndPacing();  // writes the frame log if one was asked for

// viewer.cpp: the replay viewer's requests. HandleViewerKey queues the
// request of a viewer's key while a replay is watched, and says whether the
// key was one.
void QueueViewerRequest(ViewerCommand command, int64_t value);
bool HandleViewerKey(int key);
bool HandleViewerButton(int button);  // the pad's, the same way
// How the viewer is worked: by the keys, or (`pad`) by the pad in use.
void ViewerControlsLine(bool pad, char* line, size_t size);
