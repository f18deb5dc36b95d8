/*
 * Turns SDL's button number into the text to show for it, by indexing one constant table that has
 * a column per pad style. PadStyleOf picks the style from the controller type; ButtonName takes a
 * style, swaps the face buttons first when a Nintendo-style pad reports them by place, and reads
 * the column. Rows are indexed without a search, so they must stand in SDL's order, which is
 * checked at compile time.
 */
#include "platform/sdl/button_names.h"

#include <iterator>

namespace {

struct NameRow {
  SDL_GameControllerButton button;
  const char* xbox;
  const char* playstation;
  const char* nintendo;  // by the letters on the buttons, as SDL gives them by default
};

// clang-format off
constexpr NameRow kNames[] = {
    // button                                 Xbox-style  PlayStation  Nintendo-style
    {SDL_CONTROLLER_BUTTON_A,              "A",       "CROSS",    "A"},
    {SDL_CONTROLLER_BUTTON_B,              "B",       "CIRCLE",   "B"},
    {SDL_CONTROLLER_BUTTON_X,              "X",       "SQUARE",   "X"},
    {SDL_CONTROLLER_BUTTON_Y,              "Y",       "TRIANGLE", "Y"},
    {SDL_CONTROLLER_BUTTON_BACK,           "BACK",    "SHARE",    "MINUS"},
    {SDL_CONTROLLER_BUTTON_GUIDE,          "GUIDE",   "PS",       "HOME"},
    {SDL_CONTROLLER_BUTTON_START,          "START",   "OPTIONS",  "PLUS"},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK,      "L-STICK", "L3",       "L-STICK"},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK,     "R-STICK", "R3",       "R-STICK"},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER,   "LB",      "L1",       "L"},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,  "RB",      "R1",       "R"},
    {SDL_CONTROLLER_BUTTON_DPAD_UP,        "D-UP",    "D-UP",     "D-UP"},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN,      "D-DOWN",  "D-DOWN",   "D-DOWN"},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT,      "D-LEFT",  "D-LEFT",   "D-LEFT"},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT,     "D-RIGHT", "D-RIGHT",  "D-RIGHT"},
    {SDL_CONTROLLER_BUTTON_MISC1,          "SHARE",   "MUTE",     "CAPTURE"},
    {SDL_CONTROLLER_BUTTON_PADDLE1,        "P1",      "P1",       "P1"},
    {SDL_CONTROLLER_BUTTON_PADDLE2,        "P2",      "P2",       "P2"},
    {SDL_CONTROLLER_BUTTON_PADDLE3,        "P3",      "P3",       "P3"},
    {SDL_CONTROLLER_BUTTON_PADDLE4,        "P4",      "P4",       "P4"},
    {SDL_CONTROLLER_BUTTON_TOUCHPAD,       "TOUCHPAD", "TOUCHPAD", "TOUCHPAD"},
};
// clang-format on
static_assert(std::size(kNames) == SDL_CONTROLLER_BUTTON_MAX);

// The size check above would still pass with two rows swapped, and ButtonName would then give
// wrong names; comparing each row's button with its index catches that.
constexpr bool InButtonsOrder() {
  for (int i = 0; i < SDL_CONTROLLER_BUTTON_MAX; ++i) {
    if (kNames[i].button != i) return false;
  }
  return true;
}
static_assert(InButtonsOrder(), "one row per button, in SDL's order");

// A Nintendo-style pad's face buttons by their places (SDL's A is the bottom
// one, which reads B there).
SDL_GameControllerButton ByPlace(SDL_GameControllerButton button) {
  // Swaps A with B and X with Y, so applying it twice gives the button back; sticks, shoulders and
  // the rest pass through unchanged.
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return SDL_CONTROLLER_BUTTON_B;
    case SDL_CONTROLLER_BUTTON_B:
      return SDL_CONTROLLER_BUTTON_A;
    case SDL_CONTROLLER_BUTTON_X:
      return SDL_CONTROLLER_BUTTON_Y;
    case SDL_CONTROLLER_BUTTON_Y:
      return SDL_CONTROLLER_BUTTON_X;
    default:
      return button;
  }
}

}  // namespace

PadStyle PadStyleOf(SDL_GameControllerType type) {
  switch (type) {
    case SDL_CONTROLLER_TYPE_PS3:
    case SDL_CONTROLLER_TYPE_PS4:
    case SDL_CONTROLLER_TYPE_PS5:
      return PadStyle::PlayStation;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
      return PadStyle::Nintendo;
    default:
      return PadStyle::Xbox;
  }
}

const char* ButtonName(SDL_GameControllerButton button, PadStyle style, bool labels) {
  // SDL_CONTROLLER_BUTTON_INVALID is -1: this keeps it, and values past the table, from indexing
  // kNames.
  if (button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) return "?";
  // Must come before the row is chosen: with `labels` false, SDL's A becomes B and the name is
  // "B"; with `labels` true it stays "A".
  if (style == PadStyle::Nintendo && !labels) button = ByPlace(button);
  const NameRow& row = kNames[button];
  switch (style) {
    case PadStyle::PlayStation:
      return row.playstation;
    case PadStyle::Nintendo:
      return row.nintendo;
    // Leaves for the return below, which also covers a style value outside the three.
    case PadStyle::Xbox:
      break;
  }
  return row.xbox;
}
