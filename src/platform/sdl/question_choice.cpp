/*
 * Turns SDL's events into the answer to a question with two buttons, and remembers which button is
 * in focus. The caller hands events to Take one by one until an answer comes back; an event that
 * answers nothing may still move the focus. Pads are opened and closed by the same events, in a
 * table where later button and hat events find them by instance id. A pad button's press is noted
 * there, and it takes the release to answer.
 */
#include "platform/sdl/question_choice.h"

namespace {

// The button of a plain joystick that presses the button in focus: the third,
// as in the game.
constexpr int kPlainPress = 2;

Answer AnswerOfButton(int button) {
  return button == QuestionChoice::kYes ? Answer::Yes : Answer::No;
}

}  // namespace

QuestionChoice::QuestionChoice() {
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

QuestionChoice::~QuestionChoice() {
  // The pads are closed while SDL's pads still run, so before the subsystem is stopped. A
  // controller holds its own joystick, which must not be closed a second time.
  for (Pad& pad : pads_) {
    if (pad.controller) {
      SDL_GameControllerClose(pad.controller);
    } else if (pad.joystick) {
      SDL_JoystickClose(pad.joystick);
    }
  }
  if (!started_) return;
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  // The pads' events not yet read are the question's: the game's own start of
  // the pads tells those plugged in afresh.
  SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
}

int QuestionChoice::pads() const {
  int count = 0;
  for (const Pad& pad : pads_) count += pad.joystick ? 1 : 0;
  return count;
}

// `device_index` counts the devices plugged in now and shifts as they come and go; the instance id
// kept in the pad stays the same. If opening fails, the joystick stays nullptr and the place
// counts as free.
void QuestionChoice::Open(int device_index) {
  for (Pad& pad : pads_) {
    if (pad.joystick) continue;
    pad = {};
    if (SDL_IsGameController(device_index)) {
      pad.controller = SDL_GameControllerOpen(device_index);
      if (pad.controller) pad.joystick = SDL_GameControllerGetJoystick(pad.controller);
    } else {
      pad.joystick = SDL_JoystickOpen(device_index);
    }
    if (pad.joystick) pad.id = SDL_JoystickInstanceID(pad.joystick);
    return;
  }
  // More pads than places: the first ones answer.
}

void QuestionChoice::Close(SDL_JoystickID id) {
  Pad* pad = Find(id);
  if (!pad) return;
  if (pad->controller) {
    SDL_GameControllerClose(pad->controller);
  } else {
    SDL_JoystickClose(pad->joystick);
  }
  *pad = {};
}

QuestionChoice::Pad* QuestionChoice::Find(SDL_JoystickID id) {
  for (Pad& pad : pads_) {
    if (pad.joystick && pad.id == id) return &pad;
  }
  return nullptr;
}

// A release counts once, after a noted press. For button 2 the bit is 4: with `pressed` at 5 the
// result is true and 1 is left, and a second release gives false.
bool QuestionChoice::Released(Pad* pad, int button) {
  const Uint32 bit = Uint32{1} << button;
  if (!pad || button < 0 || button >= 32 || (pad->pressed & bit) == 0) return false;
  pad->pressed &= ~bit;
  return true;
}

std::optional<Answer> QuestionChoice::Take(const SDL_Event& event, const SDL_Rect (&buttons)[2]) {
  switch (event.type) {
    case SDL_QUIT:
      return Answer::Closed;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) return Answer::Closed;
      return std::nullopt;
    case SDL_KEYDOWN:
      switch (event.key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE:
          return AnswerOfButton(focus_);
        case SDLK_ESCAPE:
        case SDLK_n:
          return Answer::No;
        case SDLK_y:
          return Answer::Yes;
        case SDLK_LEFT:
        case SDLK_RIGHT:
        case SDLK_TAB:
          // 0 becomes 1 and 1 becomes 0: either arrow goes to the other button, while a pad's left
          // and right each name a side.
          focus_ = 1 - focus_;
          return std::nullopt;
      }
      return std::nullopt;
    case SDL_MOUSEBUTTONUP: {
      const SDL_Point at = {event.button.x, event.button.y};
      for (int i = 0; i < 2; ++i) {
        if (SDL_PointInRect(&at, &buttons[i])) return AnswerOfButton(i);
      }
      return std::nullopt;
    }
    // A pad that SDL knows is told as a joystick too: only SDL_JOYDEVICEADDED
    // opens it, and its joystick's buttons and hats count only where it is
    // a plain joystick.
    case SDL_JOYDEVICEADDED:
      // Here `which` is a device index; in SDL_JOYDEVICEREMOVED it is an instance id.
      Open(event.jdevice.which);
      return std::nullopt;
    case SDL_JOYDEVICEREMOVED:
      Close(event.jdevice.which);
      return std::nullopt;
    case SDL_CONTROLLERBUTTONDOWN: {
      Pad* pad = Find(event.cbutton.which);
      if (!pad || !pad->controller) return std::nullopt;
      pad->pressed |= Uint32{1} << event.cbutton.button;
      if (event.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_LEFT) focus_ = kYes;
      if (event.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT) focus_ = kNo;
      return std::nullopt;
    }
    case SDL_CONTROLLERBUTTONUP: {
      Pad* pad = Find(event.cbutton.which);
      if (!pad || !pad->controller || !Released(pad, event.cbutton.button)) return std::nullopt;
      // The d-pad's releases come here too and answer nothing: the press has already moved the
      // focus.
      switch (event.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_A:
        case SDL_CONTROLLER_BUTTON_START:
          return AnswerOfButton(focus_);
        case SDL_CONTROLLER_BUTTON_B:
          return Answer::No;
      }
      return std::nullopt;
    }
    case SDL_JOYBUTTONDOWN: {
      Pad* pad = Find(event.jbutton.which);
      // `pressed` has 32 bits, and a plain joystick may have more buttons: those from 32 up are
      // not noted.
      if (pad && !pad->controller && event.jbutton.button < 32)
        pad->pressed |= Uint32{1} << event.jbutton.button;
      return std::nullopt;
    }
    case SDL_JOYBUTTONUP: {
      Pad* pad = Find(event.jbutton.which);
      if (!pad || pad->controller || !Released(pad, event.jbutton.button)) return std::nullopt;
      if (event.jbutton.button == kPlainPress) return AnswerOfButton(focus_);
      return std::nullopt;
    }
    case SDL_JOYHATMOTION: {
      Pad* pad = Find(event.jhat.which);
      // The hat's value is a set of bits: left-up moves the focus as left does, and at the centre,
      // with neither bit, the focus stays.
      if (!pad || pad->controller || event.jhat.hat != 0) return std::nullopt;
      if (event.jhat.value & SDL_HAT_LEFT) focus_ = kYes;
      if (event.jhat.value & SDL_HAT_RIGHT) focus_ = kNo;
      return std::nullopt;
    }
  }
  return std::nullopt;
}
