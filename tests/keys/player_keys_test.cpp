// The player's own keys (pause, mute) in a real window on SDL's dummy
// drivers: a stage played with a pause in it, or with the sound switched
// off, gives the very trace it gives without.

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/assets.h"
#include "core/game_state.h"
#include "flow/flow.h"
#include "platform/platform.h"
#include "platform/shell.h"
#include "shell/frame_loop.h"
#include "shell/trace.h"

namespace {

constexpr int kFrames = 90;
constexpr int kPauseFrame = 40;   // the pause comes after this frame
constexpr Uint32 kPauseMs = 600;  // and lasts this long

// One of the player's keys, or the pad's Start button, or a click.
enum class Press { P, Pause, Esc, Start, Click, M };

void Push(Press press) {
  SDL_Event event = {};
  switch (press) {
    case Press::Start:
      event.type = SDL_CONTROLLERBUTTONDOWN;
      event.cbutton.button = SDL_CONTROLLER_BUTTON_START;
      break;
    case Press::Click:
      event.type = SDL_MOUSEBUTTONDOWN;
      event.button.button = SDL_BUTTON_LEFT;
      break;
    default:
      event.type = SDL_KEYDOWN;
      event.key.keysym.sym = press == Press::P       ? SDLK_p
                             : press == Press::Pause ? SDLK_PAUSE
                             : press == Press::Esc   ? SDLK_ESCAPE
                                                     : SDLK_m;
      event.key.keysym.scancode = SDL_GetScancodeFromKey(event.key.keysym.sym);
      break;
  }
  SDL_PushEvent(&event);
}

std::atomic<int> frames_run = 0;  // frames of the current Play that have run

// Pushes its press when the timer runs out, and notes how many frames had
// run by then.
struct Later {
  Press press;
  std::atomic<int> frames_run = -1;
};

Uint32 PushLater(Uint32, void* param) {
  Later* later = static_cast<Later*>(param);
  later->frames_run = frames_run.load();
  Push(later->press);
  return 0;
}

class PlayerKeys : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  // Plays frames of stage 1 (walking right, jumping now and then) in a
  // window; `at_pause` runs after frame kPauseFrame. Returns the trace.
  template <typename AtPause>
  std::vector<std::string> Play(AtPause at_pause) {
    EXPECT_EQ(PlatformInit({.windowed = true}), 0);
    LoadAssets();
    first_stage_index = 0;
    ResetGame();
    game.title_phase = TITLE_PHASE_STARTED;
    game.in_game = true;
    game.scene_counter = SCENE_PLAY - 1;  // the intro's last frame
    TraceWriter trace;
    std::vector<std::string> lines;
    FrameInput input = {};
    frames_run = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
      input = {};
      input.keys[SCAN_RIGHT] = 1;
      input.keys[SCAN_X] = frame % 30 == 10;
      SetScriptedInput(&input);
      SetScriptedClock(true, 1'700'000'000 + frame / 60);
      EXPECT_TRUE(RunFrame());
      lines.push_back(trace.FormatFrame(frame));
      frames_run = frame + 1;
      if (frame == kPauseFrame) at_pause();
    }
    SetScriptedInput(nullptr);
    SetScriptedClock(false, 0);
    PlatformEnd();
    return lines;
  }
};

TEST_F(PlayerKeys, APauseLeavesTheGameAsItWas) {
  const std::vector<std::string> straight = Play([] {});
  ASSERT_EQ(straight.size(), static_cast<size_t>(kFrames));
  struct Case {
    Press pause, resume;
  };
  const Case cases[] = {
      {Press::P, Press::P},
      {Press::Pause, Press::Esc},
      {Press::Esc, Press::Click},
      {Press::Start, Press::Start},
  };
  for (const Case& c : cases) {
    Later resume{c.resume};
    SDL_TimerID timer = 0;
    const std::vector<std::string> paused = Play([&] {
      Push(c.pause);
      timer = SDL_AddTimer(kPauseMs, PushLater, &resume);
    });
    // No frame ran between the press and the resume.
    EXPECT_EQ(resume.frames_run, kPauseFrame + 1) << static_cast<int>(c.pause);
    EXPECT_EQ(paused, straight) << static_cast<int>(c.pause);
    SDL_RemoveTimer(timer);
  }
}

TEST_F(PlayerKeys, MuteSilencesTheMixerButNotTheGame) {
  const std::vector<std::string> straight = Play([] {});
  int volume_after = -1;
  const std::vector<std::string> muted = Play([&] {
    Push(Press::M);
    ProcessWindowMessages();  // the next frame's messages, taken early
    volume_after = Mix_MasterVolume(-1);
    Push(Press::M);
    ProcessWindowMessages();
  });
  EXPECT_EQ(volume_after, 0);
  EXPECT_EQ(muted, straight);  // the sound calls are all there
}

}  // namespace
