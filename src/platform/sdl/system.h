// What differs between the systems the game runs on: Linux, Windows and the
// browser. Each has one unit (system_linux.cpp, system_windows.cpp,
// system_web.cpp) that the build picks; the rest of the platform is the same
// everywhere.
#pragma once

#include <cstdio>
#include <string>

#include "platform/shell.h"

// The file of an installed font matching `family` (on Linux a fontconfig
// pattern such as "sans-serif:lang=ja"); "" when the match is another family,
// unless `any_family` is set, or when the system has no such lookup.
std::string SystemFontFile(const char* family, bool any_family);
// Lets the font lookup go, at the end.
void EndSystemFontLookup();

// Whether a graphics card draws for the game; false where OpenGL would be
// drawn by the processor.
bool SystemHasGraphicsCard();

// Whether the system scales the window to the room it has by itself (the
// page scales its canvas): the window then keeps the picture's size, so a
// frame costs the same on any screen, and the program letterboxes nothing.
bool SystemScalesWindow();
// Tells such a system whether the picture is to be shown at whole factors
// only (the whole scale setting), at start and when it changes.
void UseWholeScale(bool whole_factors);
// Such a system also keeps full screen itself (the page's full screen):
// switches it, and tells whether it is on.
void ToggleSystemFullScreen();
bool SystemFullScreen();

// Whether the system asks the player for the board's name itself (the
// page, as it submits a run); elsewhere the settings box keeps one.
bool SystemAsksBoardName();

// Whether the game runs under a handheld's game mode, which shows one
// program at a time, full screen, and is played by pad: on Linux the Steam
// Deck's (SteamDeck=1) or any gamescope session.
bool SystemHandheldGameMode();

// Asks the start-up question the system's own way, on the display that
// AskYesNo started.
Answer AskWithSystemDialog(const char* caption, const char* text);

// Held while a message box of the system's own is up: the box returns only
// when answered, so a stop signal ends the program at once, and the box
// goes with it (on Linux SDL shows it from a process of its own).
class ModalBox {
 public:
  ModalBox();
  ~ModalBox();
  ModalBox(const ModalBox&) = delete;
  ModalBox& operator=(const ModalBox&) = delete;
};

// Keeps the libraries' own chatter off stderr while a device is opened: the
// sound library lists every output it failed to open, the display library
// its complaints about the session. The game then says in one line of its
// own what went wrong. Where the libraries are quiet, this does nothing.
class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;  // stderr's own descriptor while it is pointed elsewhere
};
