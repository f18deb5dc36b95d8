// The platform: window, frame presentation, pictures, sounds, fonts, keyboard
// and pad. This header is the whole list of operations the game calls; it is
// the only door to SDL, whose types never appear here.
//
// Handles are plain ints. A load that fails still returns a handle that
// remembers its path (so a trace can name it), but it draws or plays nothing.
// A handle the platform never gave out (such as -1) is ignored everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Fixed values of the game's screen and calls.

inline constexpr int SCREEN_WIDTH = 832;
inline constexpr int SCREEN_HEIGHT = 624;

// StartSound modes.
inline constexpr int PLAY_ONCE = 1;
inline constexpr int PLAY_LOOP = 3;

// Playback buffers per sound: a fourth start restarts the oldest playback.
inline constexpr int SOUND_BUFFERS = 3;

// Bits of pad 1 in FrameInput::pad1_bits.
inline constexpr int PAD_DOWN = 0x1;
inline constexpr int PAD_LEFT = 0x2;
inline constexpr int PAD_RIGHT = 0x4;
inline constexpr int PAD_UP = 0x8;
inline constexpr int PAD_BUTTON_3 = 0x40;

// Keyboard scan codes (the DirectInput numbering), the indexes of
// FrameInput::keys. The platform maps the physical keys onto them.
inline constexpr int SCAN_NUMPAD8 = 72;
inline constexpr int SCAN_NUMPAD4 = 75;
inline constexpr int SCAN_NUMPAD6 = 77;
inline constexpr int SCAN_NUMPAD2 = 80;
inline constexpr int SCAN_X = 45;
inline constexpr int SCAN_C = 46;
inline constexpr int SCAN_UP = 200;
inline constexpr int SCAN_LEFT = 203;
inline constexpr int SCAN_RIGHT = 205;
inline constexpr int SCAN_DOWN = 208;

// The physical input of one frame: a byte per scan code (non-zero = held) and
// the bits of pad 1 on its own.
struct FrameInput {
  uint8_t keys[256];
  int pad1_bits;
};

// ---------------------------------------------------------------------------
// Start and end.

struct PlatformConfig {
  bool headless = false;       // no window, no audio, no pacing; an offscreen picture
  bool draw_pixels = true;     // headless: false records the calls and draws nothing
  bool windowed = true;        // a window, or full screen
  bool integer_scale = false;  // show the picture at whole scale factors only
};

// The program's arguments (argv[0] included) as UTF-8 text. The first call
// of main: on Windows it also connects stdout and stderr to the console the
// program was started from.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Asks a yes/no question in a message box. Returns 1 for yes, 0 for no and
// -1 when no question can be shown (no display).
int AskYesNo(const char* caption, const char* text);

// Opens the 832 x 624 picture (in a window, or offscreen) with sound and
// input. 0, or -1 with the reason on stderr when no picture can be made.
int PlatformInit(const PlatformConfig& config);
void PlatformEnd();

// The frame loop: calls `frame` once per frame until it returns false, then
// `finish`, whose result is returned: the program's exit status. A desktop
// loops here; a browser calls `frame` from its animation frames instead, and
// this returns at once.
using FrameFunction = bool (*)(void* context);
using FinishFunction = int (*)(void* context);
int RunFrames(FrameFunction frame, FinishFunction finish, void* context);

// ---------------------------------------------------------------------------
// The operations the game calls.

int LoadImageFile(const char* path);
int LoadSoundFile(const char* path);
int CreateFontToHandle(const char* face, int size);
unsigned MakeColor(int r, int g, int b);

int PresentFrame();           // shows the last picture, paces to 60 frames a second
int ProcessWindowMessages();  // non-zero once the window has been closed
int ClearDrawTarget();        // fills the picture with black

// The input of this frame, as read by the last ProcessWindowMessages (live,
// or scripted by a demo).
const FrameInput& GetFrameInput();

int DrawImage(int x, int y, int image, int transparent);
// The picture with its centre at (cx, cy), scaled, turned by `angle`
// radians clockwise on the screen.
int DrawRotatedImage(int cx, int cy, double scale, double angle, int image);
int DrawTextWithFont(int x, int y, const char* text, unsigned color, int font);
int DrawFormattedText(int x, int y, unsigned color, int font, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

int StartSound(int sound, int mode);  // from the beginning
int StopSound(int sound);

// The calendar time in whole seconds since 1970 (UTC), or the scripted clock
// while a demo is playing.
int64_t GetCalendarSeconds();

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
// does. Returns the number of the signal that came, or 0.
void CatchStopSignals();
int StopSignal();

// Every drawing call and sound call since the last PresentFrame, in order.
enum class CallKind { Image, Rotated, Text, SoundStart, SoundStop };
struct CallRecord {
  CallKind kind;
  const char* name;  // asset path, or the drawn text (valid until the next PresentFrame)
  int x, y;          // position (centre for Rotated)
  int transparent;   // Image
  double scale, angle;
  int font_size;
  int mode;        // sound mode
  int handle;      // the image, or the text's font
  unsigned color;  // Text
};
int GetCallCount();
const CallRecord& GetCall(int index);

// Saves the picture drawn since the last PresentFrame as a PNG, completely or
// not at all. False, with the reason, when it cannot be written.
bool SaveScreenshot(const char* path, std::string* reason);

// What the asset checks read back from a file with the game's own loaders.
struct ImageFileInfo {
  int width, height;
  bool has_alpha;  // the decoded picture carries an alpha channel
};
// 0 and *info filled, or -1 when the file cannot be decoded.
int InspectImageFile(const char* path, ImageFileInfo* info);

struct SoundFileInfo {
  double seconds;    // length of the decoded sound
  double peak;       // largest absolute sample, 1.0 = full scale
  double rms;        // loudness over the whole sound, 1.0 = full scale
  double edge_jump;  // largest |last - first| sample difference over the channels
};
// Decodes without an audio device. 0 and *info filled, or -1.
int InspectSoundFile(const char* path, SoundFileInfo* info);

// Seconds from a steady clock, for measuring (never read by the game rules).
double GetMonotonicSeconds();
