// A real window and mixer on SDL's dummy video and audio drivers.

#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/probe.h"
#include "platform/sdl/audio_probe.h"
#include "platform/sdl/platform_state.h"
#include "platform/sdl/sound_decoder.h"
#include "platform/shell.h"
#include "test_files.h"

namespace {

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    WritePng(data_.path() / "picture/red.png", 16, 16, [](int, int) { return 0xFF0000FFu; });
    WritePng(data_.path() / "picture/sprite.png", 2, 1,
             [](int x, int) { return x == 0 ? 0x0000FFFFu : 0x00FF0000u; });
    WriteSineWav(data_.path() / "sound/tone.wav", 5.0, 0.5);
  }
  void TearDown() override { PlatformEnd(); }

  // Starts the platform, draws a little and saves the picture; `log` gets
  // the last frame's call log. `window_later`: the pictures, the letters and
  // a sound are asked for before the window opens, as the game does.
  std::string DrawAndSave(bool headless, const char* name, std::vector<std::string>* log,
                          bool window_later = false) {
    EXPECT_EQ(PlatformInit({.headless = headless, .open_window_later = window_later}), 0);
    const int red = LoadImageFile("picture/red.png");
    const int sprite = LoadImageFile("picture/sprite.png");
    const int font = CreateFontToHandle("FAMania", 22);
    const int tone = LoadSoundFile("sound/tone.wav");
    EXPECT_EQ(PlatformOpenWindow(), 0);
    if (!headless) {
      EXPECT_EQ(StartSound(tone, PLAY_ONCE), 0);
      EXPECT_EQ(PlayingBuffers(tone), 1);
    }
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_EQ(PresentFrame(), 0);
      EXPECT_EQ(ProcessWindowMessages(), 0);
      ClearDrawTarget();
      DrawImage(frame, 0, red, 1);
      DrawImage(4, 4, sprite, 0);
      DrawRotatedImage(400, 300, 1.5, 0.3, red);
      DrawFormattedText(100, 200, MakeColor(255, 255, 255), font, "STAGE %d", frame + 1);
    }
    for (int i = 0; i < GetCallCount(); ++i) {
      const CallRecord& call = GetCall(i);
      log->push_back(testing::PrintToString(
          std::make_tuple(static_cast<int>(call.kind), std::string(call.name), call.x, call.y,
                          call.transparent, call.scale, call.angle, call.font_size, call.mode)));
    }
    const std::string file = (data_.path() / name).string();
    std::string reason;
    EXPECT_TRUE(SaveScreenshot(file.c_str(), &reason)) << reason;
    PlatformEnd();
    return file;
  }

  TempFolder data_;
  InFolder in_data_{data_.path()};
};

TEST_F(WindowTest, WindowPictureAndCallLogAreTheHeadlessOnes) {
  std::vector<std::string> window_log, headless_log, later_log;
  const Picture window(DrawAndSave(false, "window.png", &window_log));
  const Picture headless(DrawAndSave(true, "headless.png", &headless_log));
  const Picture later(DrawAndSave(false, "later.png", &later_log, true));
  EXPECT_EQ(window_log.size(), 4u);
  EXPECT_EQ(window_log, headless_log);
  EXPECT_EQ(later_log, headless_log);
  ASSERT_TRUE(window.loaded() && headless.loaded() && later.loaded());
  int different = 0;
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      different += window.At(x, y) != headless.At(x, y);
      different += later.At(x, y) != headless.At(x, y);
    }
  }
  EXPECT_EQ(different, 0);
  EXPECT_EQ(window.At(2, 0), 0xFF0000u);  // the last frame's drawing
  EXPECT_EQ(window.At(5, 4), 0x00FF00u);
}

TEST_F(WindowTest, ThreeBuffersPerSoundAndStopHaltsThemAll) {
  ASSERT_EQ(PlatformInit({}), 0);
  const int tone = LoadSoundFile("sound/tone.wav");
  const int missing = LoadSoundFile("sound/missing.ogg");
  for (int start = 1; start <= 4; ++start) {
    EXPECT_EQ(StartSound(tone, PLAY_ONCE), 0);
    EXPECT_EQ(PlayingBuffers(tone), std::min(start, SOUND_BUFFERS)) << start;
  }
  EXPECT_EQ(StopSound(tone), 0);
  EXPECT_EQ(PlayingBuffers(tone), 0);
  StartSound(tone, PLAY_LOOP);
  EXPECT_EQ(PlayingBuffers(tone), 1);
  EXPECT_EQ(StartSound(missing, PLAY_ONCE), -1);
  EXPECT_EQ(StartSound(-1, PLAY_ONCE), -1);
  EXPECT_EQ(StopSound(-1), -1);
}

// The mixer holds the sound device while it mixes. A tune must decode all
// the same: SDL_mixer's own loader would hold the device for the whole
// decode, and the game, starting a sound meanwhile, would wait for it.
TEST_F(WindowTest, TunesDecodeWhileTheMixerHoldsTheDevice) {
  ASSERT_EQ(PlatformInit({}), 0);
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool mixing = false, open = false, gave_up = false;
  } gate;
  // The mixer stops inside its round until the gate opens (or 20 s pass).
  Mix_SetPostMix(
      [](void* context, Uint8*, int) {
        Gate& g = *static_cast<Gate*>(context);
        std::unique_lock<std::mutex> lock(g.mutex);
        if (g.open) return;
        g.mixing = true;
        g.changed.notify_all();
        g.gave_up = !g.changed.wait_for(lock, std::chrono::seconds(20), [&] { return g.open; });
      },
      &gate);
  {
    std::unique_lock<std::mutex> lock(gate.mutex);
    ASSERT_TRUE(gate.changed.wait_for(lock, std::chrono::seconds(20), [&] { return gate.mixing; }));
  }
  std::ifstream file(RUNGS_BUILD_DIR "/sound/stage1.ogg", std::ios::binary);
  const std::vector<unsigned char> tune{std::istreambuf_iterator<char>(file), {}};
  const std::atomic<bool> never = false;
  std::string reason;
  Mix_Chunk* decoded = DecodeSoundFile(tune.data(), tune.size(), never, &reason);
  bool held_throughout;
  {
    std::lock_guard<std::mutex> lock(gate.mutex);
    held_throughout = !gate.gave_up;
    gate.open = true;
    gate.changed.notify_all();
  }
  Mix_SetPostMix(nullptr, nullptr);
  ASSERT_NE(decoded, nullptr) << reason;
  EXPECT_GT(decoded->alen, 10u * 44100 * 2);  // over ten seconds of 16-bit samples
  Mix_FreeChunk(decoded);
  EXPECT_TRUE(held_throughout) << "the decode waited for the mixer";
}

// A damaged tune file is refused or decoded as far as it goes, never read
// out of bounds (the sanitizer build runs this too).
TEST_F(WindowTest, DamagedTunesAreRefusedOrCutShort) {
  ASSERT_EQ(PlatformInit({}), 0);
  std::ifstream file(RUNGS_BUILD_DIR "/sound/stage1.ogg", std::ios::binary);
  const std::vector<unsigned char> tune{std::istreambuf_iterator<char>(file), {}};
  ASSERT_GT(tune.size(), 60000u);
  std::vector<unsigned char> header_only(tune.begin(), tune.begin() + 4096);
  std::vector<unsigned char> holed = tune;
  std::fill(holed.begin() + 20000, holed.begin() + 40000, 0);
  std::vector<unsigned char> noise = {'O', 'g', 'g', 'S'};
  for (int i = 0; i < 5000; ++i) noise.push_back(static_cast<unsigned char>(i * 37 % 251));
  const std::atomic<bool> never = false;
  for (const auto* damaged : {&header_only, &holed, &noise}) {
    std::string reason;
    Mix_Chunk* chunk = DecodeSoundFile(damaged->data(), damaged->size(), never, &reason);
    if (chunk) {
      EXPECT_LT(chunk->alen, 60u * 44100 * 2);  // no more than the whole tune could give
      Mix_FreeChunk(chunk);
    } else {
      EXPECT_FALSE(reason.empty());
    }
  }
  std::string reason;
  EXPECT_EQ(DecodeSoundFile(noise.data(), noise.size(), never, &reason), nullptr);
  EXPECT_EQ(reason, "not an Ogg Vorbis sound");
}

// A long tune decodes in pieces side by side, each piece from its own place
// in the file: joined, they are the samples one reader gives, to the byte,
// for a whole tune and for one cut off mid-way (a damaged download).
TEST_F(WindowTest, ATuneDecodedInPiecesIsTheSameAsInOne) {
  ASSERT_EQ(PlatformInit({}), 0);
  for (const char* name : {"title2.ogg", "stage1.ogg"}) {
    std::ifstream file(std::string(RUNGS_BUILD_DIR "/sound/") + name, std::ios::binary);
    const std::vector<unsigned char> tune{std::istreambuf_iterator<char>(file), {}};
    const std::vector<unsigned char> cut(tune.begin(), tune.begin() + tune.size() * 3 / 5);
    for (const auto* bytes : {&tune, &cut}) {
      const std::atomic<bool> never = false;
      std::string reason;
      Mix_Chunk* one = DecodeSoundFile(bytes->data(), bytes->size(), never, &reason, 1);
      ASSERT_NE(one, nullptr) << name << ": " << reason;
      EXPECT_GT(one->alen, 10u * 44100 * 2) << name;  // long enough for pieces
      for (int pieces = 2; pieces <= 4; ++pieces) {
        Mix_Chunk* split = DecodeSoundFile(bytes->data(), bytes->size(), never, &reason, pieces);
        ASSERT_NE(split, nullptr) << name << " in " << pieces << ": " << reason;
        ASSERT_EQ(split->alen, one->alen) << name << " in " << pieces;
        EXPECT_EQ(std::memcmp(split->abuf, one->abuf, one->alen), 0) << name << " in " << pieces;
        Mix_FreeChunk(split);
      }
      Mix_FreeChunk(one);
    }
  }
}

// The game may end while the tunes still decode behind it: the decodes give
// up and the end comes at once, round after round.
TEST_F(WindowTest, EndingWhileTunesDecodeStopsTheDecoder) {
  const char* tunes[] = {"title2.ogg", "stage1.ogg", "stage2.ogg", "stage3.ogg", "stage4.ogg"};
  for (const char* tune : tunes) {
    std::filesystem::copy_file(std::filesystem::path(RUNGS_BUILD_DIR) / "sound" / tune,
                               data_.path() / "sound" / tune);
  }
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(PlatformInit({}), 0);
    std::vector<int> handles;
    for (const char* tune : tunes)
      handles.push_back(LoadSoundFile((std::string("sound/") + tune).c_str()));
    for (int frame = 0; frame < 2; ++frame) PresentFrame();  // all may decode from here
    if (round == 0) {
      EXPECT_EQ(StartSound(handles.back(), PLAY_LOOP), 0);  // decoded here, before its turn
    }
    PlatformEnd();
  }
}

// Start and end, again and again, with the sound device's thread running
// from the start: under ThreadSanitizer no hint is set while it reads them.
TEST_F(WindowTest, StartsAndEndsAgainAndAgain) {
  for (int round = 0; round < 40; ++round) {
    ASSERT_EQ(PlatformInit({}), 0);
    PresentFrame();
    PlatformEnd();
  }
}

// Sends `event` as if it came from the window system.
void Push(Uint32 type, Uint8 window_event = 0, SDL_Keycode key = 0, Uint16 mod = 0) {
  SDL_Event event = {};
  event.type = type;
  event.window.event = window_event;
  if (type == SDL_KEYDOWN) {
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = mod;
  }
  SDL_PushEvent(&event);
}

TEST_F(WindowTest, F11AndAltEnterSwitchBetweenWindowAndFullScreen) {
  ASSERT_EQ(PlatformInit({}), 0);
  EXPECT_EQ(SDL_GetWindowFlags(platform.window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  Push(SDL_KEYDOWN, 0, SDLK_F11);
  EXPECT_EQ(ProcessWindowMessages(), 0);
  EXPECT_EQ(SDL_GetWindowFlags(platform.window) & SDL_WINDOW_FULLSCREEN_DESKTOP,
            static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
  Push(SDL_KEYDOWN, 0, SDLK_RETURN, KMOD_LALT);
  ProcessWindowMessages();
  EXPECT_EQ(SDL_GetWindowFlags(platform.window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  Push(SDL_KEYDOWN, 0, SDLK_RETURN);  // Enter alone is not the switch
  ProcessWindowMessages();
  EXPECT_EQ(SDL_GetWindowFlags(platform.window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
}

TEST_F(WindowTest, LostFocusHoldsTheGameUntilTheWindowComesBack) {
  ASSERT_EQ(PlatformInit({}), 0);
  // A window that never had focus (no window manager) runs on.
  Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_EQ(ProcessWindowMessages(), 0);
  // Once it had focus and lost it, the call returns only when the window is
  // active again or closed: here, closed a little later from another thread.
  Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
  Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
  std::thread closer([] {
    SDL_Delay(100);
    Push(SDL_QUIT);
  });
  EXPECT_EQ(ProcessWindowMessages(), 1);
  closer.join();
}

// The one decision both the desktop and the page go by: the game stands
// still from the pause key until it is pressed again (or a click), the
// sounds waiting meanwhile; Q while paused lets the frame run, to end.
TEST_F(WindowTest, ThePauseKeyHoldsTheGameAndTheSoundsUntilItIsPressedAgain) {
  ASSERT_EQ(PlatformInit({}), 0);
  const int tone = LoadSoundFile("sound/tone.wav");
  ASSERT_EQ(StartSound(tone, PLAY_LOOP), 0);
  EXPECT_FALSE(StandStill());
  Push(SDL_KEYDOWN, 0, SDLK_p);
  EXPECT_TRUE(StandStill());
  EXPECT_TRUE(StandStill());  // still, with no new event
  EXPECT_GT(Mix_Paused(-1), 0);
  Push(SDL_KEYDOWN, 0, SDLK_p);
  EXPECT_FALSE(StandStill());
  EXPECT_EQ(Mix_Paused(-1), 0);
  Push(SDL_KEYDOWN, 0, SDLK_ESCAPE);
  EXPECT_TRUE(StandStill());
  Push(SDL_MOUSEBUTTONDOWN);  // a click plays on
  EXPECT_FALSE(StandStill());
  Push(SDL_KEYDOWN, 0, SDLK_PAUSE);
  EXPECT_TRUE(StandStill());
  Push(SDL_KEYDOWN, 0, SDLK_q);
  EXPECT_FALSE(StandStill());
  EXPECT_EQ(ProcessWindowMessages(), 1);
}

// The window keeps the picture it was given: a frame is presented only when
// it would show something new, or when the window may have lost what it
// shows; while the game stands still, the pause box is shown once.
TEST_F(WindowTest, AFrameIsPresentedOnlyWhenTheWindowWouldShowSomethingNew) {
  ASSERT_EQ(PlatformInit({}), 0);
  const int red = LoadImageFile("picture/red.png");
  int x = 0;
  struct Step {
    const char* what;
    void (*before)(int& x);
    bool presents;
  };
  const Step steps[] = {
      {"the first picture", [](int&) {}, true},
      {"the same drawing", [](int&) {}, false},
      {"the drawing moved", [](int& x) { ++x; }, true},
      {"the same again", [](int&) {}, false},
      {"a note over it", [](int&) { ShowNote("SOUND OFF"); }, true},
      {"the note stays", [](int&) {}, false},
      {"uncovered", [](int&) { Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED); }, true},
      {"resized", [](int&) { Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_SIZE_CHANGED); }, true},
      {"focus came", [](int&) { Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED); }, true},
      {"full screen", [](int&) { Push(SDL_KEYDOWN, 0, SDLK_F11); }, true},
      {"whole factors", [](int&) { platform.config.integer_scale = true; }, true},
      {"nothing new", [](int&) {}, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.before(x);
    EXPECT_EQ(ProcessWindowMessages(), 0);
    ClearDrawTarget();
    DrawImage(x, 0, red, 1);
    const long long presents = platform.presents;
    EXPECT_EQ(PresentFrame(), 0);
    EXPECT_EQ(platform.presents - presents, step.presents ? 1 : 0);
  }
  // Paused: the box is shown, then nothing until the window is uncovered.
  long long presents = platform.presents;
  Push(SDL_KEYDOWN, 0, SDLK_p);
  EXPECT_TRUE(StandStill());
  EXPECT_EQ(platform.presents, presents + 1);
  EXPECT_TRUE(StandStill());
  EXPECT_EQ(platform.presents, presents + 1);
  Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED);
  EXPECT_TRUE(StandStill());
  EXPECT_EQ(platform.presents, presents + 2);
  Push(SDL_KEYDOWN, 0, SDLK_p);  // playing on takes the box away
  EXPECT_FALSE(StandStill());
  presents = platform.presents;
  EXPECT_EQ(PresentFrame(), 0);
  EXPECT_EQ(platform.presents, presents + 1);
}

// The pause box's letters are asked for after the game's (and share them
// when the game has the same face and sizes): the box shows the same
// letters however soon it opens, before the first picture too.
TEST_F(WindowTest, ThePauseBoxHasItsLettersHoweverSoonItOpens) {
  enum class When { BeforeTheFirstPicture, AfterThreeFrames, WithTheGamesLetters };
  std::vector<std::vector<Uint32>> shown;
  for (When when :
       {When::BeforeTheFirstPicture, When::AfterThreeFrames, When::WithTheGamesLetters}) {
    ASSERT_EQ(PlatformInit({}), 0);
    if (when == When::WithTheGamesLetters) {
      CreateFontToHandle("FAMania", 22);
      CreateFontToHandle("FAMania", 14);
    }
    for (int frame = 0; when != When::BeforeTheFirstPicture && frame < 3; ++frame) {
      EXPECT_EQ(PresentFrame(), 0);
      EXPECT_EQ(ProcessWindowMessages(), 0);
      ClearDrawTarget();
    }
    Push(SDL_KEYDOWN, 0, SDLK_p);
    EXPECT_TRUE(StandStill());  // the box is shown
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(platform.renderer, &w, &h);
    ASSERT_GT(w * h, 0);
    std::vector<Uint32> pixels(static_cast<size_t>(w) * h);
    SDL_SetRenderTarget(platform.renderer, nullptr);
    ASSERT_EQ(SDL_RenderReadPixels(platform.renderer, nullptr, SDL_PIXELFORMAT_RGB888,
                                   pixels.data(), w * 4),
              0);
    shown.push_back(pixels);
    PlatformEnd();
  }
  const auto white = std::count_if(shown[0].begin(), shown[0].end(),
                                   [](Uint32 pixel) { return (pixel & 0xFFFFFFu) == 0xFFFFFFu; });
  const long edge = 2 * (480 + 100);  // the box's white edge, at the least
  EXPECT_GT(white, edge + 200);       // and its letters
  EXPECT_EQ(shown[0], shown[1]);
  EXPECT_EQ(shown[0], shown[2]);
}

// The game may end while its pictures and letters are still made behind
// it: the end waits for what is under way and drops the rest, round after
// round; a picture that is there draws, one that is not does not.
TEST_F(WindowTest, EndingWhilePicturesAndLettersAreMadeBehind) {
  for (int round = 0; round < 6; ++round) {
    ASSERT_EQ(PlatformInit({}), 0);
    int red = 0, missing = 0;
    for (int i = 0; i < 30; ++i) red = LoadImageFile("picture/red.png");
    missing = LoadImageFile("picture/missing.png");
    for (int size = 9; size <= 30; size += 3) CreateFontToHandle("FAMania", size);
    if (round == 5) {
      EXPECT_EQ(PresentFrame(), 0);
      ClearDrawTarget();
      EXPECT_EQ(DrawImage(0, 0, red, 1), 0);
      EXPECT_EQ(DrawImage(0, 0, missing, 1), -1);
    }
    PlatformEnd();
  }
}

TEST_F(WindowTest, NoWindowMeansInitFails) {
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  EXPECT_EQ(PlatformInit({}), -1);
  // Asked for before the window, a sound's decoding waits for the device
  // the window would open: it is let go.
  ASSERT_EQ(PlatformInit({.open_window_later = true}), 0);
  LoadSoundFile("sound/tone.wav");
  LoadImageFile("picture/red.png");
  EXPECT_EQ(PlatformOpenWindow(), -1);
  EXPECT_EQ(PlatformOpenWindow(), 0);  // nothing more to open: the platform has ended
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  EXPECT_NE(PresentFrame(), 0);                        // the game then ends at once
  const int image = LoadImageFile("picture/red.png");  // a handle that draws nothing
  EXPECT_EQ(DrawImage(0, 0, image, 1), -1);
}

TEST_F(WindowTest, InspectReadsFilesBackWithoutTheGame) {
  SoundFileInfo sound;
  ASSERT_EQ(InspectSoundFile("sound/tone.wav", &sound), 0);
  EXPECT_NEAR(sound.seconds, 5.0, 0.01);
  EXPECT_NEAR(sound.peak, 0.5, 0.02);
  EXPECT_NEAR(sound.rms, 0.5 / std::sqrt(2.0), 0.01);
  EXPECT_LT(sound.edge_jump, 0.1);
  EXPECT_EQ(InspectSoundFile("sound/missing.ogg", &sound), -1);

  ImageFileInfo image;
  ASSERT_EQ(InspectImageFile("picture/sprite.png", &image), 0);
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 1);
  EXPECT_TRUE(image.has_alpha);
  EXPECT_EQ(InspectImageFile("picture/missing.png", &image), -1);
}

}  // namespace
