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

// ---------------------------------------------------------------------------
// Fixed values of the game's screen and calls.

inline constexpr int SCREEN_WIDTH = 832;
inline constexpr int SCREEN_HEIGHT = 624;

inline constexpr int DRAW_TARGET_BACK_BUFFER = -2;
inline constexpr int PAD_SOURCE_PAD1_AND_KEYBOARD = 0x1001;

// StartSound modes.
inline constexpr int PLAY_ONCE = 1;
inline constexpr int PLAY_LOOP = 3;

// Playback buffers per sound: a fourth start restarts the oldest playback.
inline constexpr int SOUND_BUFFERS = 3;

// Bits of ReadPadState(PAD_SOURCE_PAD1_AND_KEYBOARD).
inline constexpr int PAD_DOWN = 0x1;
inline constexpr int PAD_LEFT = 0x2;
inline constexpr int PAD_RIGHT = 0x4;
inline constexpr int PAD_UP = 0x8;
inline constexpr int PAD_BUTTON_2 = 0x20;
inline constexpr int PAD_BUTTON_3 = 0x40;

// Keyboard scan codes (the DirectInput numbering) that ReadKeyboardState
// fills. The platform maps the physical keys onto these indexes.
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

// ---------------------------------------------------------------------------
// Set-up before PlatformInit (the game's own start-up choices).

struct PlatformConfig {
  bool headless = false;       // no window, no audio, no pacing; offscreen picture
  bool integer_scale = false;  // show the picture at whole scale factors only
};
void ConfigurePlatform(const PlatformConfig& config);

// Asks a yes/no question in a message box. Returns 1 for yes, 0 for no and
// -1 when no question can be shown (no display).
int AskYesNo(const char* caption, const char* text);

// ---------------------------------------------------------------------------
// The operations the game calls.

int SetFullScreenResolutionPolicy(int policy);
int ChangeWindowMode(int windowed);
int PlatformInit();  // 0, or -1 when the window cannot be made
int SetGraphicsMode(int width, int height, int bits, int refresh);
int SetDrawTargetBackBuffer(int target);
int PlatformEnd();

int LoadImageFile(const char* path, int flag);
int LoadSoundFile(const char* path, int buffers, int option);
int CreateFontToHandle(const char* face, int size, int thickness, int type, int charset, int edge,
                       int italic, int handle);
unsigned MakeColor(int r, int g, int b);

int PresentFrame();           // shows the last picture, paces to 60 frames a second
int ProcessWindowMessages();  // non-zero once the window has been closed
int ClearDrawTarget();        // fills the back buffer with black

int ReadPadState(int source);
int ReadKeyboardState(char buffer[256]);

int DrawImage(int x, int y, int image, int transparent);
int DrawRotatedImage(int cx, int cy, double scale, double angle, int image, int transparent,
                     int mirror);
int DrawTextWithFont(int x, int y, const char* text, unsigned color, int font, unsigned edge_color,
                     int vertical);
int DrawFormattedText(int x, int y, unsigned color, int font, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

int StartSound(int sound, int mode, int from_start);
int StopSound(int sound);

// The calendar time in whole seconds since 1970 (UTC), or the scripted clock
// while a demo is playing.
int64_t GetCalendarSeconds();

// ---------------------------------------------------------------------------
// Demos, traces and screenshots.

// The physical input of one frame: a byte per scan code (non-zero = held) and
// the bits of pad 1 on its own, before the keyboard is folded in.
struct FrameInput {
  uint8_t keys[256];
  int pad1_bits;
};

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
// The input that this frame's reads returned (live or scripted).
const FrameInput& GetFrameInput();

// Every drawing call and sound call since the last PresentFrame, in order.
enum class CallKind { Image, Rotated, Text, SoundStart, SoundStop };
struct CallRecord {
  CallKind kind;
  const char* name;  // asset path, or the drawn text (valid until the next PresentFrame)
  int x, y;          // position (centre for Rotated)
  int transparent;
  double scale, angle;
  int font_size;
  int mode;  // sound mode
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
