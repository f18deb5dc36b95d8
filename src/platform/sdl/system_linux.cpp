// Linux: fontconfig finds the fonts, the question has a window of its own.
#include <SDL.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <malloc.h>
#include <pthread.h>
#include <strings.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/common/files.h"
#include "platform/common/stop_signals.h"
#include "platform/sdl/question.h"
#include "platform/sdl/system.h"
#include "platform/shell.h"

namespace {

// SDL shows a message box from a child process and waits for it. A child
// made while a box is up is told to end with the program.
struct Boxes {
  bool up = false;        // a box is up
  bool watching = false;  // OnFork is registered
  pid_t program = 0;      // the program's process
};
Boxes boxes;

void OnFork() {  // in the child
  if (!boxes.up) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != boxes.program) _exit(1);  // the program ended before the line above
}

}  // namespace

ModalBox::ModalBox() {
  if (!boxes.watching) boxes.watching = pthread_atfork(nullptr, nullptr, OnFork) == 0;
  boxes.program = getpid();
  boxes.up = true;
  EndAtOnceOnStopSignal(true);
}

ModalBox::~ModalBox() {
  EndAtOnceOnStopSignal(false);
  boxes.up = false;
}

QuietStderr::QuietStderr() {
  std::fflush(stderr);
  const int null = open("/dev/null", O_WRONLY);
  if (null < 0) return;
  saved_ = dup(STDERR_FILENO);
  if (saved_ >= 0) dup2(null, STDERR_FILENO);
  close(null);
}

QuietStderr::~QuietStderr() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}

// Large blocks (a sound's samples, a file read whole, a picture's pixels)
// get pages of their own, given back as they are freed. By the C library's
// own rule the line between large and small rises to the largest block freed
// so far: once a sound file's bytes are freed after its decode, the next
// sounds' samples are carved from the heap around the holes the files left,
// some 2 MB more at the peak of a run in a window.
const int kLargeBlocksApart = mallopt(M_MMAP_THRESHOLD, 128 * 1024);

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);  // Linux passes them as they were typed
}

bool SystemHasGraphicsCard() {
  // A card's render node, unless Mesa is told to draw in software anyway.
  const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (software && *software && std::strcmp(software, "0") != 0) return false;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

std::string SystemFontFile(const char* family, bool any_family) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  if (!pattern) return "";
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string file;
  if (match) {
    bool wanted = any_family;
    FcChar8* name;
    for (int i = 0; !wanted && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch;
         ++i) {
      wanted = strcasecmp(reinterpret_cast<const char*>(name), family) == 0;
    }
    FcChar8* path;
    if (wanted && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
      file = reinterpret_cast<const char*>(path);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

void EndSystemFontLookup() {
  FcFini();
}

// The first locale variable set, as the C library reads them for messages:
// "de_DE.UTF-8" gives "de"; "C" and "POSIX" are English.
std::string PlayerLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string language;
    for (const char* c = value; *c && *c != '_' && *c != '.' && *c != '@' && *c != '-'; ++c) {
      language += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    }
    if (language.empty() || language == "c" || language == "posix") return "en";
    return language;
  }
  return "en";
}

namespace {

// The XDG rule: the game's folder in $`variable` when that is an absolute
// path, else in ~/`fallback`; made if need be.
std::string XdgFolder(const char* variable, const char* fallback, std::string* reason) {
  std::string base;
  const char* chosen = std::getenv(variable);
  const char* home = std::getenv("HOME");
  if (chosen && chosen[0] == '/') {
    base = chosen;
  } else if (home && home[0] == '/') {
    base = std::string(home) + "/" + fallback;
  } else {
    *reason = "there is no home folder (HOME is not set)";
    return "";
  }
  const std::string folder = base + "/rungs";
  return MakeFolder(folder, reason) ? folder : "";
}

}  // namespace

std::string ScoresFolder(std::string* reason) {
  return XdgFolder("XDG_DATA_HOME", ".local/share", reason);
}

std::string SettingsFolder(std::string* reason) {
  return XdgFolder("XDG_CONFIG_HOME", ".config", reason);
}

void KeepScores() {}

void OfferRun(const std::string&) {}

void ShowScene(SceneShown, int, int) {}

// Steam sets SteamDeck=1 on the Deck; gamescope tells the programs it shows
// its display, and its own session names itself the desktop.
bool SystemHandheldGameMode() {
  auto is = [](const char* name, const char* value) {
    const char* set = std::getenv(name);
    return set != nullptr && (value == nullptr ? set[0] != '\0' : std::strcmp(set, value) == 0);
  };
  return is("SteamDeck", "1") || is("GAMESCOPE_WAYLAND_DISPLAY", nullptr) ||
         is("XDG_CURRENT_DESKTOP", "gamescope");
}

Answer AskWithSystemDialog(const char* caption, const char* text) {
  const Answer answer = AskInOwnWindow(caption, text);
  if (answer != Answer::NotAsked) return answer;
  // No window of our own (no face with the glyphs): SDL's message box.
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
  };
  const SDL_MessageBoxData data = {
      SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT, nullptr, caption, text, 2, buttons, nullptr};
  int button = -1;
  ModalBox box;
  if (SDL_ShowMessageBox(&data, &button) != 0) return Answer::NotAsked;
  if (button < 0) return Answer::Closed;  // closed without an answer
  return button == 1 ? Answer::Yes : Answer::No;
}
