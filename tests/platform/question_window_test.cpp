// The start-up question's own window on a real display (Xvfb), answered by
// SDL's virtual game controller alone. The pad's presses are made by its
// update, which SDL calls from the question's own wait for events: one step
// of the presses each time, so they come in order whatever the speed.
//
// With RUNGS_QUESTION_SHOT=FILE.png the display is photographed once the
// d-pad has moved the focus to No.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace {

constexpr const char* kText = "フルスクリーンにしますか？\nPlay in full screen?";

// A step of the pad's presses: a button down or up, or the photograph.
struct Press {
  int button;  // an SDL game controller button, or kShoot
  bool down;
};
constexpr int kShoot = -1;

struct Script {
  SDL_JoystickID pad = -1;
  std::vector<Press> presses;
  size_t next = 0;
  int updates = 0;  // the pad's updates, while the question has it open
};

void Update(void* userdata) {
  Script& script = *static_cast<Script*>(userdata);
  // The first update comes while SDL opens the controller, before it tells
  // the controller's own presses: the presses start after it.
  if (!SDL_GameControllerFromInstanceID(script.pad)) return;
  ++script.updates;
  if (script.next >= script.presses.size()) return;
  const Press& press = script.presses[script.next++];
  if (press.button == kShoot) {
    if (const char* file = std::getenv("RUNGS_QUESTION_SHOT")) {
      const std::string command = std::string("xwd -root -silent | convert xwd:- '") + file + "'";
      EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    return;
  }
  SDL_Joystick* joystick = SDL_JoystickFromInstanceID(script.pad);
  ASSERT_NE(joystick, nullptr);
  EXPECT_EQ(SDL_JoystickSetVirtualButton(joystick, press.button, press.down), 0) << SDL_GetError();
}

TEST(QuestionWindowTest, AVirtualControllerAnswersIt) {
  const struct {
    const char* name;
    std::vector<Press> presses;
    Answer answer;
  } cases[] = {
      {"A", {{SDL_CONTROLLER_BUTTON_A, true}, {SDL_CONTROLLER_BUTTON_A, false}}, Answer::Yes},
      {"B", {{SDL_CONTROLLER_BUTTON_B, true}, {SDL_CONTROLLER_BUTTON_B, false}}, Answer::No},
      {"d-pad right, A",
       {{SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false},
        {kShoot, false},
        {SDL_CONTROLLER_BUTTON_A, true},
        {SDL_CONTROLLER_BUTTON_A, false}},
       Answer::No},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The pad is plugged in before the question; the test's own start of
    // the joysticks keeps it while the question starts and stops the pads.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    Script script;
    script.presses = c.presses;
    SDL_VirtualJoystickDesc desc = {};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Rungs question controller";
    desc.userdata = &script;
    desc.Update = Update;
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    script.pad = SDL_JoystickGetDeviceInstanceID(device);

    EXPECT_EQ(AskYesNo("Rungs", kText), c.answer);
    EXPECT_EQ(script.next, script.presses.size());
    EXPECT_GT(script.updates, 0) << "the question never opened the pad";

    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == script.pad) SDL_JoystickDetachVirtual(i);
    }
    SDL_Quit();  // as PlatformEnd would after the game
  }
}

}  // namespace
