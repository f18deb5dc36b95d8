// The start-up question's answers: by SDL's virtual pads (a game controller
// and a plain joystick) on the dummy display, by keys and clicks, and not
// asked at all under a handheld's game mode. The question's window itself
// opens only on a real display (the dummy one shows nothing to answer);
// what answers it is the same there.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdl/question_choice.h"
#include "platform/shell.h"

namespace {

constexpr SDL_Rect kPlaces[2] = {{100, 50, 88, 28}, {200, 50, 88, 28}};

// A virtual pad plugged in for as long as the object lives.
class VirtualPad {
 public:
  explicit VirtualPad(bool controller) {
    SDL_VirtualJoystickDesc desc = {};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    if (controller) {
      // SDL maps it as a game controller, its buttons in SDL's own order.
      desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
      desc.naxes = SDL_CONTROLLER_AXIS_MAX;
      desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
      desc.name = "Rungs question controller";
    } else {
      desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
      desc.naxes = 2;
      desc.nbuttons = 4;
      desc.nhats = 1;
      desc.name = "Rungs question joystick";
    }
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(device, 0) << SDL_GetError();
    handle_ = device >= 0 ? SDL_JoystickOpen(device) : nullptr;
    EXPECT_NE(handle_, nullptr) << SDL_GetError();
  }
  ~VirtualPad() {
    if (!handle_) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(handle_);
    SDL_JoystickClose(handle_);
    for (int device = 0; device < SDL_NumJoysticks(); ++device) {
      if (SDL_JoystickGetDeviceInstanceID(device) == id) SDL_JoystickDetachVirtual(device);
    }
  }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  void Button(int button, bool down) {
    EXPECT_EQ(SDL_JoystickSetVirtualButton(handle_, button, down ? SDL_PRESSED : SDL_RELEASED), 0)
        << SDL_GetError();
  }
  void Hat(Uint8 value) { EXPECT_EQ(SDL_JoystickSetVirtualHat(handle_, 0, value), 0); }

 private:
  SDL_Joystick* handle_ = nullptr;
};

// The dummy display, with pads that answer without the keyboard's focus.
class QuestionTest : public testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  void TearDown() override {
    SDL_Quit();
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
  }
};

// Hands every waiting event to the question, as its window's loop does;
// the first answer, if any.
std::optional<Answer> Events(QuestionChoice& choice) {
  std::optional<Answer> answer;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    const std::optional<Answer> given = choice.Take(event, kPlaces);
    if (given && !answer) answer = given;
  }
  return answer;
}

// One step of a pad: a button down or up, or the hat moved; the answer the
// question then gives (nullopt: none yet) and the button in focus.
struct Step {
  enum Kind { kDown, kUp, kHat } kind;
  int control;  // a button's number, or the hat's value
  std::optional<Answer> answer;
  int focus;
};

void Play(VirtualPad& pad, QuestionChoice& choice, const std::vector<Step>& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const Step& step = steps[i];
    if (step.kind == Step::kHat) {
      pad.Hat(static_cast<Uint8>(step.control));
    } else {
      pad.Button(step.control, step.kind == Step::kDown);
    }
    EXPECT_EQ(Events(choice), step.answer);
    EXPECT_EQ(choice.focus(), step.focus);
  }
}

constexpr int kYes = QuestionChoice::kYes, kNo = QuestionChoice::kNo;

TEST_F(QuestionTest, AControllerAnswersByItsButtonsWhenTheyAreLetGo) {
  using S = Step;
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"A, the focus untouched",
       {{S::kDown, SDL_CONTROLLER_BUTTON_A, std::nullopt, kYes},
        {S::kUp, SDL_CONTROLLER_BUTTON_A, Answer::Yes, kYes}}},
      {"B",
       {{S::kDown, SDL_CONTROLLER_BUTTON_B, std::nullopt, kYes},
        {S::kUp, SDL_CONTROLLER_BUTTON_B, Answer::No, kYes}}},
      {"d-pad right, then A",
       {{S::kDown, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, std::nullopt, kNo},
        {S::kUp, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, std::nullopt, kNo},
        {S::kDown, SDL_CONTROLLER_BUTTON_A, std::nullopt, kNo},
        {S::kUp, SDL_CONTROLLER_BUTTON_A, Answer::No, kNo}}},
      {"d-pad right and left again, then Start",
       {{S::kDown, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, std::nullopt, kNo},
        {S::kUp, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, std::nullopt, kNo},
        {S::kDown, SDL_CONTROLLER_BUTTON_DPAD_LEFT, std::nullopt, kYes},
        {S::kUp, SDL_CONTROLLER_BUTTON_DPAD_LEFT, std::nullopt, kYes},
        {S::kDown, SDL_CONTROLLER_BUTTON_START, std::nullopt, kYes},
        {S::kUp, SDL_CONTROLLER_BUTTON_START, Answer::Yes, kYes}}},
      {"the other buttons answer nothing",
       {{S::kDown, SDL_CONTROLLER_BUTTON_X, std::nullopt, kYes},
        {S::kUp, SDL_CONTROLLER_BUTTON_X, std::nullopt, kYes},
        {S::kDown, SDL_CONTROLLER_BUTTON_Y, std::nullopt, kYes},
        {S::kUp, SDL_CONTROLLER_BUTTON_Y, std::nullopt, kYes},
        {S::kDown, SDL_CONTROLLER_BUTTON_BACK, std::nullopt, kYes},
        {S::kUp, SDL_CONTROLLER_BUTTON_BACK, std::nullopt, kYes}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuestionChoice choice;
    VirtualPad pad(true);
    EXPECT_EQ(Events(choice), std::nullopt);
    ASSERT_EQ(choice.pads(), 1);
    Play(pad, choice, c.steps);
  }
}

TEST_F(QuestionTest, AButtonHeldBeforeTheQuestionDoesNotAnswerIt) {
  VirtualPad pad(true);
  pad.Button(SDL_CONTROLLER_BUTTON_A, true);
  {
    // A game controller already plugged in is told to the question too.
    QuestionChoice choice;
    EXPECT_EQ(Events(choice), std::nullopt);
    ASSERT_EQ(choice.pads(), 1);
    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    EXPECT_EQ(Events(choice), std::nullopt);
    pad.Button(SDL_CONTROLLER_BUTTON_B, true);
    EXPECT_EQ(Events(choice), std::nullopt);
    pad.Button(SDL_CONTROLLER_BUTTON_B, false);
    EXPECT_EQ(Events(choice), Answer::No);
    // Pressed as the question ends: seen by SDL, not yet by the question.
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    SDL_PumpEvents();
  }
  // The question leaves none of its pads' events for the game.
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    EXPECT_FALSE(event.type >= SDL_JOYAXISMOTION && event.type <= SDL_CONTROLLERSENSORUPDATE)
        << "event " << event.type;
  }
}

TEST_F(QuestionTest, APlainJoystickMovesByItsHatAndAnswersByItsThirdButton) {
  using S = Step;
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"third button", {{S::kDown, 2, std::nullopt, kYes}, {S::kUp, 2, Answer::Yes, kYes}}},
      {"hat right, third button",
       {{S::kHat, SDL_HAT_RIGHT, std::nullopt, kNo},
        {S::kHat, SDL_HAT_CENTERED, std::nullopt, kNo},
        {S::kDown, 2, std::nullopt, kNo},
        {S::kUp, 2, Answer::No, kNo}}},
      {"hat down-left after right",
       {{S::kHat, SDL_HAT_RIGHT, std::nullopt, kNo},
        {S::kHat, SDL_HAT_LEFTDOWN, std::nullopt, kYes},
        {S::kHat, SDL_HAT_UP, std::nullopt, kYes}}},
      {"the first buttons answer nothing",
       {{S::kDown, 0, std::nullopt, kYes},
        {S::kUp, 0, std::nullopt, kYes},
        {S::kDown, 1, std::nullopt, kYes},
        {S::kUp, 1, std::nullopt, kYes}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuestionChoice choice;
    VirtualPad pad(false);
    EXPECT_EQ(Events(choice), std::nullopt);
    ASSERT_EQ(choice.pads(), 1);
    Play(pad, choice, c.steps);
  }
}

TEST_F(QuestionTest, PadsComeAndGoWhileTheQuestionIsUp) {
  QuestionChoice choice;
  {
    VirtualPad first(true);
    VirtualPad second(false);
    EXPECT_EQ(Events(choice), std::nullopt);
    EXPECT_EQ(choice.pads(), 2);
  }
  EXPECT_EQ(Events(choice), std::nullopt);
  EXPECT_EQ(choice.pads(), 0);
  VirtualPad again(true);
  EXPECT_EQ(Events(choice), std::nullopt);
  ASSERT_EQ(choice.pads(), 1);
  again.Button(SDL_CONTROLLER_BUTTON_B, true);
  EXPECT_EQ(Events(choice), std::nullopt);
  again.Button(SDL_CONTROLLER_BUTTON_B, false);
  EXPECT_EQ(Events(choice), Answer::No);
}

TEST_F(QuestionTest, KeysAndClicksAnswerAsBefore) {
  auto key = [](SDL_Keycode sym) {
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = sym;
    return event;
  };
  auto click = [](int x, int y) {
    SDL_Event event = {};
    event.type = SDL_MOUSEBUTTONUP;
    event.button.x = x;
    event.button.y = y;
    return event;
  };
  SDL_Event close = {};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  const struct {
    const char* name;
    std::vector<SDL_Event> events;
    std::optional<Answer> answer;  // the last event's
  } cases[] = {
      {"Enter", {key(SDLK_RETURN)}, Answer::Yes},
      {"Tab, Space", {key(SDLK_TAB), key(SDLK_SPACE)}, Answer::No},
      {"right, left, Enter", {key(SDLK_RIGHT), key(SDLK_LEFT), key(SDLK_KP_ENTER)}, Answer::Yes},
      {"Y", {key(SDLK_TAB), key(SDLK_y)}, Answer::Yes},
      {"N", {key(SDLK_n)}, Answer::No},
      {"Esc", {key(SDLK_ESCAPE)}, Answer::No},
      {"a click on No", {click(250, 60)}, Answer::No},
      {"a click on Yes", {key(SDLK_TAB), click(101, 51)}, Answer::Yes},
      {"a click beside them", {click(194, 60)}, std::nullopt},
      {"the window closed", {close}, Answer::Closed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuestionChoice choice;
    std::optional<Answer> answer;
    for (const SDL_Event& event : c.events) answer = choice.Take(event, kPlaces);
    EXPECT_EQ(answer, c.answer);
  }
}

// Sets an environment variable for the object's length (unset for nullopt).
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// On the dummy display a question cannot be shown (NotAsked: a window);
// under a handheld's game mode it is not asked but answered Yes.
TEST(HandheldGameModeTest, AnswersFullScreenWithoutAsking) {
  using V = std::optional<std::string>;
  const struct {
    V steam_deck, gamescope_display, desktop;
    Answer answer;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, Answer::NotAsked},
      {"1", std::nullopt, std::nullopt, Answer::Yes},
      {"0", std::nullopt, "KDE", Answer::NotAsked},
      {std::nullopt, "gamescope-0", std::nullopt, Answer::Yes},
      {std::nullopt, "", std::nullopt, Answer::NotAsked},
      {std::nullopt, std::nullopt, "gamescope", Answer::Yes},
      {std::nullopt, std::nullopt, "GNOME", Answer::NotAsked},
  };
  // No display of the desktop's either: SDL's own message box would go there.
  ScopedVariable x11("DISPLAY", std::nullopt);
  ScopedVariable wayland("WAYLAND_DISPLAY", std::nullopt);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.steam_deck.value_or("-") << " " << c.gamescope_display.value_or("-") << " "
                 << c.desktop.value_or("-"));
    ScopedVariable deck("SteamDeck", c.steam_deck);
    ScopedVariable display("GAMESCOPE_WAYLAND_DISPLAY", c.gamescope_display);
    ScopedVariable desktop("XDG_CURRENT_DESKTOP", c.desktop);
    EXPECT_EQ(AskYesNo("Rungs", "Play in full screen?"), c.answer);
    SDL_Quit();  // as PlatformEnd would after the game
  }
}

}  // namespace
