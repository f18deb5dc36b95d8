/*
 * Steps the game's frame loop under scripted input and a scripted clock, and formats the calls
 * recorded in a frame as strings for tests to compare. Frame hands over the input and the clock
 * before it calls RunFrame, and StartRun and StartPlay are sequences of such frames. Draws and
 * Sounds split the same call record by kind and format their share through Describe.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/assets.h"
#include "core/game_state.h"
#include "flow/flow.h"
#include "platform/probe.h"
#include "platform/shell.h"
#include "shell/frame_loop.h"

namespace {

std::string Describe(const CallRecord& call) {
  char text[512];
  switch (call.kind) {
    case CallKind::Image:
      std::snprintf(text, sizeof text, "image %s %d %d %d", call.name, call.x, call.y,
                    call.transparent);
      break;
    case CallKind::Rotated:
      std::snprintf(text, sizeof text, "rotated %s %d %d %g %.9f", call.name, call.x, call.y,
                    call.scale, call.angle);
      break;
    case CallKind::Text:
      std::snprintf(text, sizeof text, "text %s %d %d %d", call.name, call.x, call.y,
                    call.font_size);
      break;
    case CallKind::SoundStart:
      std::snprintf(text, sizeof text, "start %s %d", call.name, call.mode);
      break;
    case CallKind::SoundStop:
      std::snprintf(text, sizeof text, "stop %s", call.name);
      break;
  }
  return text;
}

}  // namespace

Harness::Harness(int first_stage) {
  first_stage_index = first_stage;
  ResetGame();
  SetScriptedClock(true, clock_seconds);
}

bool Harness::Frame(Held held) {
  // Static because the input is handed over by address, so the object must not end with this call.
  // The reset below drops the keys and pad bits of the previous frame.
  static FrameInput input;
  input = FrameInput{};
  for (const int key : held.keys) input.keys[key] = 1;
  input.pad1_bits = held.pad;
  SetScriptedInput(&input);
  SetScriptedClock(true, clock_seconds);
  return RunFrame();
}

void Harness::Frames(int count, Held held) {
  for (int i = 0; i < count; ++i) Frame(held);
}

void Harness::StartRun() {
  Frame();
  Frame({{SCAN_X}});
  // X is released for one frame so that its hold count returns to 0 and the second press counts 1
  // again.
  Frame();
  Frame({{SCAN_X}});
}

void Harness::StartPlay(int stage_index) {
  first_stage_index = stage_index;
  game.stage_index = stage_index;
  StartRun();  // the run's first intro frame
  // StartRun has already played one intro frame, so of 200 there are 199 left.
  Frames(SCENE_INTRO_FRAMES - 1);
}

std::vector<std::string> Harness::Draws() const {
  std::vector<std::string> draws;
  for (int i = 0; i < GetCallCount(); ++i) {
    const CallRecord& call = GetCall(i);
    if (call.kind != CallKind::SoundStart && call.kind != CallKind::SoundStop) {
      draws.push_back(Describe(call));
    }
  }
  return draws;
}

std::vector<std::string> Harness::Sounds() const {
  std::vector<std::string> sounds;
  for (int i = 0; i < GetCallCount(); ++i) {
    const CallRecord& call = GetCall(i);
    if (call.kind == CallKind::SoundStart || call.kind == CallKind::SoundStop) {
      sounds.push_back(Describe(call));
    }
  }
  return sounds;
}
