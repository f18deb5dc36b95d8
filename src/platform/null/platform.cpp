// The null backend: no window, no pixels, no sound and no devices. It starts
// and ends, takes scripted input and a quit request, and says "no" to
// everything that needs a screen. The drawing and sound calls are logged in
// assets.cpp, as the trace lists them.

#include "platform/common/call_log.h"
#include "platform/null/null_state.h"
#include "platform/probe.h"

NullPlatform null_platform;

// As on Linux, where the null backend is built: the arguments as they were
// typed.
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::string PlayerLanguage() {
  return "en";
}

Answer AskYesNo(const char*, const char*) {
  return Answer::NotAsked;  // there is nothing to ask it on
}

// Whatever the configuration, there is nothing to open.
int PlatformInit(const PlatformConfig&) {
  if (null_platform.running) return 0;
  null_platform = {};
  null_platform.running = true;
  ForgetAssets();
  ResetCallLog();
  return 0;
}

int PlatformOpenWindow() {
  return 0;
}

void PlatformEnd() {
  if (!null_platform.running) return;
  null_platform = {};
  ForgetAssets();
  ResetCallLog();
}

int PresentFrame() {
  ClearCallLog();
  return null_platform.running ? 0 : 1;
}

int ProcessWindowMessages() {
  if (null_platform.still != null_platform.told_still) {
    null_platform.told_still = null_platform.still;
    if (null_platform.still_watch != nullptr) {
      null_platform.still_watch(null_platform.still, null_platform.still_watch_context);
    }
  }
  return null_platform.quit || StopSignal() != 0 ? 1 : 0;
}

int ClearDrawTarget() {
  return null_platform.running ? 0 : -1;
}

void RequestQuit() {
  null_platform.quit = true;
}

void WatchStandingStill(StandStillWatch watch, void* context) {
  null_platform.still_watch = watch;
  null_platform.still_watch_context = context;
}

void SetScriptedInput(const FrameInput* scripted) {
  null_platform.scripted = scripted;
  if (!scripted) null_platform.input = {};  // no devices: nothing held
}

const FrameInput& GetFrameInput() {
  if (null_platform.scripted) null_platform.input = *null_platform.scripted;
  return null_platform.input;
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

// Nothing is kept: a run on the null backend saves no scores.
std::string ScoresFolder(std::string* reason) {
  *reason = "the null platform keeps no files";
  return "";
}

std::string SavedBoardName() {
  return "";
}

std::string SettingsFolder(std::string* reason) {
  *reason = "the null platform keeps no files";
  return "";
}

void KeepScores() {}

void OfferRun(const std::string&) {}

void ShowScene(SceneShown, int, int) {}

// The work is done at once.
long StartBehind(BackgroundJob job, void* context) {
  const std::atomic<bool> stopping{false};
  job(context, stopping);
  return 0;
}

void WaitBehind(long) {}

// Nothing is watched without a window, and nothing is heard.
void WatchReplay(bool) {}

bool TakeViewerRequest(ViewerRequest*) {
  return false;
}

void ShowViewer(const ViewerView&) {}

void ShowScreen(SceneShown) {}

void SetBoardLine(const char*) {}

void ShowBoardNote(const char*) {}

void ShowGhost(const GhostFigure*) {}

void ShowStageTimes(const StageTimeRow*, int) {}

void MuteFrames(bool) {}

void StopAllSounds() {}
