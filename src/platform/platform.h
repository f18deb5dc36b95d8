// The platform: window, frame presentation, pictures, sounds, fonts, keyboard
// and pad. This header is the whole list of operations the game calls; the
// program around the game (start-up, the frame loop, demos) has its own in
// platform/shell.h, and the tests' and the trace's read-backs are in
// platform/probe.h. Two backends give these operations: the SDL one
// (platform/sdl/), and the null one (platform/null/), which draws and plays
// nothing and links no SDL. Neither's types appear here.
//
// Handles are plain ints. A load that fails still returns a handle that
// remembers its path (so a trace can name it), but it draws or plays nothing.
// A handle the platform never gave out (such as -1) is ignored everywhere.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// Fixed values of the game's screen and calls.

inline constexpr int SCREEN_WIDTH = 832;
inline constexpr int SCREEN_HEIGHT = 624;

// The game's frames a second: the pacers show them at this rate on any
// display, and a demo's clock moves on a second every this many frames.
inline constexpr int FRAMES_PER_SECOND = 60;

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
