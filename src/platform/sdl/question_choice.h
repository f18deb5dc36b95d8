// What answers the start-up question in the game's own window: the keyboard,
// the mouse and any pad.
//
// Keys: Enter or Space press the button in focus, Y answers Yes, N or Esc
// No; left, right and Tab move the focus. A pad that SDL knows: A (cross)
// or Start press the button in focus, which is Yes until the d-pad moves it,
// and B (circle) answers No. A pad SDL does not know: its first hat moves
// the focus and its third button (the one that jumps in the game) presses
// it. A pad's button answers when it is let go, so that the game, which
// starts at once, does not find it still held.
#pragma once

#include <SDL.h>

#include <optional>

#include "platform/shell.h"

class QuestionChoice {
 public:
  static constexpr int kYes = 0, kNo = 1;  // the buttons, left to right

  // Starts SDL's pads for the question, which then tells the pads already
  // plugged in as plugged in. Without pads the keys and the mouse still work.
  QuestionChoice();
  // Closes the pads it opened and stops SDL's pads again.
  ~QuestionChoice();
  QuestionChoice(const QuestionChoice&) = delete;
  QuestionChoice& operator=(const QuestionChoice&) = delete;

  // The answer `event` gives, if any, moving the focus as it says. `buttons`
  // are the two buttons' places in the window, for a click.
  std::optional<Answer> Take(const SDL_Event& event, const SDL_Rect (&buttons)[2]);

  int focus() const { return focus_; }
  // The pads open now.
  int pads() const;

 private:
  static constexpr int kMaxPads = 8;
  struct Pad {
    SDL_GameController* controller = nullptr;  // or nullptr for a plain joystick
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID id = -1;
    // The buttons pressed while the question was up, by SDL's game
    // controller button number, or for a plain joystick by its own.
    Uint32 pressed = 0;
  };

  void Open(int device_index);
  void Close(SDL_JoystickID id);
  Pad* Find(SDL_JoystickID id);
  // Whether `button` of `pad` went down while the question was up; forgets it.
  static bool Released(Pad* pad, int button);

  bool started_ = false;
  Pad pads_[kMaxPads] = {};
  int focus_ = kYes;
};
