// Windows: UTF-16 at the system's calls, the console the program was started
// from, and the system's own message box. There is no font lookup: the game's
// own font file is used.

// shellapi.h needs what windows.h declares, so it comes second.
// clang-format off
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/common/files.h"
#include "platform/common/stop_signals.h"
#include "platform/sdl/system.h"
#include "platform/shell.h"

namespace {

std::wstring WideFromUtf8(const char* text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (size <= 0) return L"";
  std::wstring wide(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
  wide.resize(size - 1);  // without the terminating NUL
  return wide;
}

std::string Utf8FromWide(const wchar_t* wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return "";
  std::string text(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.resize(size - 1);
  return text;
}

// Whether the program was given somewhere to write `which` to: a file, a
// pipe or a console.
bool HasStandardHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

struct ConsoleState {
  UINT code_page = 0;  // the console's own, given back at the end
};
ConsoleState console;

void RestoreConsoleCodePage() {
  SetConsoleOutputCP(console.code_page);
}

// The program is built for the window system, so starting it by a double
// click opens no console. Started from one, it joins it: Ctrl+C there stops
// it, and its messages go there, in UTF-8, unless they go to a file or a
// pipe already.
void ConnectToConsole() {
  const bool has_out = HasStandardHandle(STD_OUTPUT_HANDLE);
  const bool has_err = HasStandardHandle(STD_ERROR_HANDLE);
  // Refused when the program has a console already.
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return;
  if (!has_out) std::freopen("CONOUT$", "w", stdout);
  if (!has_err) std::freopen("CONOUT$", "w", stderr);
  console.code_page = GetConsoleOutputCP();
  if (console.code_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
    std::atexit(RestoreConsoleCodePage);
  }
}

}  // namespace

// Windows hands the arguments over in UTF-16; the ones main gets are in the
// system's code page, which may not have the letters of a folder's name.
// This is also the first thing the program does, so it finds its console here.
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  ConnectToConsole();
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}

std::string SystemFontFile(const char*, bool) {
  return "";
}

void EndSystemFontLookup() {}

// The language of the system's texts for this user.
std::string PlayerLanguage() {
  wchar_t name[16] = {};
  const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (GetLocaleInfoW(locale, LOCALE_SISO639LANGNAME, name, 16) == 0) return "en";
  std::string language;
  for (const wchar_t* c = name; *c; ++c) language += static_cast<char>(*c);
  return language;
}

std::string ScoresFolder(std::string* reason) {
  PWSTR app_data = nullptr;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &app_data) != S_OK) {
    CoTaskMemFree(app_data);
    *reason = "Windows names no application data folder";
    return "";
  }
  const std::string folder = Utf8FromPath(std::filesystem::path(app_data) / L"Rungs");
  CoTaskMemFree(app_data);
  return MakeFolder(folder, reason) ? folder : "";
}

// The settings are kept beside the scores.
std::string SettingsFolder(std::string* reason) {
  return ScoresFolder(reason);
}

void KeepScores() {}

void OfferRun(const std::string&) {}

void ShowScene(SceneShown, int, int) {}

// No handheld's game mode is told here.
bool SystemHandheldGameMode() {
  return false;
}

// SDL draws through Direct3D, which Windows always has: the card's, or the
// system's own software device where there is no card.
bool SystemHasGraphicsCard() {
  return true;
}

Answer AskWithSystemDialog(const char* caption, const char* text) {
  ModalBox box;
  const int answer =
      MessageBoxW(nullptr, WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(), MB_YESNO);
  if (answer == 0) return Answer::NotAsked;
  return answer == IDYES ? Answer::Yes : Answer::No;
}

// Ctrl+C's handler runs on a thread of its own, so it can end the program
// while the box waits on this one.
ModalBox::ModalBox() {
  EndAtOnceOnStopSignal(true);
}

ModalBox::~ModalBox() {
  EndAtOnceOnStopSignal(false);
}

// Nothing to keep quiet: the libraries write no chatter to stderr here.
QuietStderr::QuietStderr() {}
QuietStderr::~QuietStderr() {}
