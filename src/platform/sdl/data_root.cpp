/*
 * Finds the folder of the game's files and builds paths under it. DataRoot gathers candidates from
 * the working directory, SDL's base path and RUNGS_DATADIR, keeps the first that has a picture
 * folder in the shared `data` state, and reports the folders tried if there is none. DataPath only
 * reads that state, so DataRoot has to run first.
 */
#include "platform/sdl/data_root.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/common/files.h"
#include "platform/sdl/system.h"

namespace fs = std::filesystem;

#ifndef RUNGS_DATADIR
#define RUNGS_DATADIR "/usr/local/share/rungs"
#endif

namespace {

struct DataRootState {
  bool found = false;  // looked for already
  std::string root;    // "" when not found
};
DataRootState data;

// The folder of the program file (UTF-8, without a trailing separator).
std::string ExeDir() {
  char* base = SDL_GetBasePath();
  fs::path dir = PathFromUtf8(base ? base : "");
  SDL_free(base);
  // SDL's base path ends in a separator, which leaves the filename empty: "/opt/rungs/" becomes
  // "/opt/rungs". A null base stays "", and DataRootCandidates then skips it.
  if (!dir.has_filename()) dir = dir.parent_path();
  return Utf8FromPath(dir);
}

}  // namespace

std::vector<std::string> DataRootCandidates(const std::string& working_dir,
                                            const std::string& exe_dir,
                                            const std::string& installed_dir) {
  std::vector<std::string> candidates = {working_dir};
  if (!exe_dir.empty()) {
    candidates.push_back(exe_dir);
    // Worked out on the text alone: "/usr/bin" gives "/usr/share/rungs".
    candidates.push_back(
        Utf8FromPath((PathFromUtf8(exe_dir) / ".." / "share" / "rungs").lexically_normal()));
  }
  if (!installed_dir.empty()) candidates.push_back(installed_dir);
  return candidates;
}

std::string FirstDataRoot(const std::vector<std::string>& candidates) {
  for (const std::string& dir : candidates) {
    std::error_code error;
    // With the error code, a folder that cannot be examined counts as no match instead of
    // throwing.
    if (fs::is_directory(PathFromUtf8(dir) / "picture", error)) return dir;
  }
  return "";
}

const std::string& DataRoot(bool quiet) {
  if (data.found) return data.root;
  // Set before the search, so a failed one is remembered too and its message appears once.
  data.found = true;
  std::error_code error;
  const std::string working_dir = Utf8FromPath(fs::current_path(error));
  const std::vector<std::string> candidates =
      DataRootCandidates(working_dir, ExeDir(), RUNGS_DATADIR);
  data.root = FirstDataRoot(candidates);
  if (data.root.empty()) {
    std::string message = "The game's pictures and sounds were not found. Folders tried:";
    for (const std::string& dir : candidates) message += "\n  " + dir;
    std::fprintf(stderr, "rungs: %s\n", message.c_str());
    if (!quiet) {
      ModalBox box;
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Rungs", message.c_str(), nullptr);
    }
  }
  return data.root;
}

std::string DataPath(const char* relative) {
  return Utf8FromPath(PathFromUtf8(data.root) / relative);
}

void ResetDataRoot() {
  data = {};
}
