// The null backend: no window, no pixels, no sound and no devices. It starts
// and ends, takes scripted input and a quit request, and says "no" to
// everything that needs a screen. The drawing and sound calls are logged in
// assets.cpp, as the trace lists them.

#include <cstdio>

#include "platform/common/call_log.h"
#include "platform/null/null_state.h"
#include "platform/probe.h"

NullPlatform null_platform;

namespace {

// The input of this frame: a demo's, or nothing held.
struct InputState {
  FrameInput frame = {};
  const FrameInput* scripted = nullptr;
};
InputState input;

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

int AskYesNo(const char*, const char*) {
  return -1;  // there is nothing to ask it on
}

int PlatformInit(const PlatformConfig& config) {
  if (null_platform.running) return 0;
  null_platform = {};
  null_platform.config = config;
  null_platform.running = true;
  input = {};
  ForgetAssets();
  ClearCallLog();
  return 0;
}

void PlatformEnd() {
  if (!null_platform.running) return;
  null_platform = {};
  input = {};
  ForgetAssets();
  ClearCallLog();
}

int PresentFrame() {
  ClearCallLog();
  return null_platform.running ? 0 : 1;
}

int ProcessWindowMessages() {
  return null_platform.quit || StopSignal() != 0 ? 1 : 0;
}

int ClearDrawTarget() {
  return null_platform.running ? 0 : -1;
}

void RequestQuit() {
  null_platform.quit = true;
}

void SetScriptedInput(const FrameInput* scripted) {
  input.scripted = scripted;
  if (!scripted) input.frame = {};  // no devices: nothing held
}

const FrameInput& GetFrameInput() {
  if (input.scripted) input.frame = *input.scripted;
  return input.frame;
}

bool SaveScreenshot(const char*, std::string* reason) {
  *reason = null_platform.running ? "this run draws no pictures" : "the platform is not started";
  return false;
}

int InspectImageFile(const char*, ImageFileInfo*) {
  return -1;
}

int InspectSoundFile(const char*, SoundFileInfo*) {
  return -1;
}
