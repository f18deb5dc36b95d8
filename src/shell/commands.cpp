#include "shell/commands.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/kept_runs.h"
#include "platform/common/files.h"
#include "platform/platform.h"
#include "platform/shell.h"
#include "scores/score_book.h"
#include "shell/demo.h"
#include "shell/program.h"
#include "shell/run_link.h"

namespace {

// Opens the saved scores for --scores, --watch and --forget-scores; false,
// with the message, when there is no folder for them.
bool OpenSavedScores(ScoreBook* book) {
  std::string reason;
  const std::string folder = ScoresFolder(&reason);
  if (folder.empty()) {
    Complain("no saved scores: " + reason);
    return false;
  }
  OpenScoreBook(book, folder, GetCalendarSeconds());
  return true;
}

}  // namespace

// --scores: the saved table, a score a line.
int ListScores() {
  ScoreBook book;
  if (!OpenSavedScores(&book)) return EXIT_FILES;
  if (!book.fault.empty()) return EXIT_FILES;  // told: a table there that cannot be read
  if (book.table.empty()) {
    std::printf("No scores saved yet (they are kept in %s).\n", book.folder.c_str());
    return EXIT_OK;
  }
  std::printf("rank  score     made (UTC)           stage  replay\n");
  for (size_t i = 0; i < book.table.size(); ++i) {
    const ScoreEntry& entry = book.table[i];
    std::string made = FormatUtcTime(entry.made);  // 2026-12-16T19:06:24Z
    made = made.substr(0, 10) + " " + made.substr(11, 8);
    const std::string replay = ReplayPath(book, entry);
    std::printf("%-4zu  %8d  %s  %-5d  %s\n", i + 1, entry.score, made.c_str(), entry.stage,
                replay.empty() ? "-" : replay.c_str());
  }
  return EXIT_OK;
}

int ForgetSavedScores() {
  ScoreBook book;
  if (!OpenSavedScores(&book)) return EXIT_FILES;
  if (!ForgetScores(&book)) return EXIT_FILES;
  std::printf("The saved scores and their replays in %s are forgotten.\n", book.folder.c_str());
  return EXIT_OK;
}

// --reset-settings: the saved settings removed, so the next game starts
// with the defaults.
int ResetSettings() {
  std::string reason;
  const std::string folder = SettingsFolder(&reason);
  if (folder.empty()) {
    Complain("no saved settings: " + reason);
    return EXIT_FILES;
  }
  const std::string path = Utf8FromPath(PathFromUtf8(folder) / "settings.ini");
  std::error_code error;
  if (!std::filesystem::remove(PathFromUtf8(path), error)) {
    if (error) {
      Complain("cannot remove " + path + ": " + error.message());
      return EXIT_FILES;
    }
    std::printf("No settings are saved (they would be kept in %s).\n", path.c_str());
    return EXIT_OK;
  }
  std::printf("The settings in %s are removed: the next game starts with the defaults.\n",
              path.c_str());
  return EXIT_OK;
}

// --watch N: the path of the replay of saved score N, "" (with the message)
// when there is none.
std::string SavedReplay(int place) {
  ScoreBook book;
  if (!OpenSavedScores(&book)) return "";
  if (place > static_cast<int>(book.table.size())) {
    Complain("there is no saved score " + std::to_string(place) + " (" +
             std::to_string(book.table.size()) + " saved; see rungs --scores)");
    return "";
  }
  const ScoreEntry& entry = book.table[place - 1];
  const std::string path = ReplayPath(book, entry);
  if (path.empty()) {
    Complain("saved score " + std::to_string(place) + " has no replay");
    return path;
  }
  // A score's replay ends at the frame its run ended: one that ends
  // elsewhere is another run's (a file put there by hand, or the replays of
  // another copy of the folder). Said before it plays; a faulty file is
  // told as any demo is.
  Demo demo;
  std::string error;
  if (LoadDemo(path, &demo, &error) && demo.last_frame != entry.frames - 1) {
    Complain(path + " is not the replay of saved score " + std::to_string(place) +
             ": it ends at frame " + std::to_string(demo.last_frame) + ", the score's run at " +
             std::to_string(entry.frames - 1) + "; it is played all the same");
  }
  return path;
}

// --submit FILE: a run kept when the board could not be reached, sent to
// the board. Its first line names its ticket; the rest is the demo, sent as
// it was recorded (and checked first, with the file's own line numbers).
// Once the board lists it (now, or before: its answer then lost), the file
// is removed.
int SubmitKeptRun(const Options& options) {
  const std::string& path = options.submit_path;
  std::vector<unsigned char> bytes;
  std::string reason;
  if (!ReadWholeFile(path.c_str(), &bytes, &reason)) {
    Complain("cannot read " + path + ": " + reason);
    return EXIT_FILES;
  }
  const std::string text(bytes.begin(), bytes.end());
  std::string ticket, demo_text, error;
  Demo demo;
  if (!ReadKeptRun(text, path, &ticket, &demo_text, &error) ||
      !ParseDemo(text, path, &demo, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return EXIT_FILES;
  }
  std::string message;
  const bool listed =
      SubmitBoardRun(options.board_url, options.board_name, ticket, demo_text, &message);
  if (listed) {
    // On the board now: the kept copy has done its work.
    std::error_code error;
    std::filesystem::remove(PathFromUtf8(path), error);
    message += error ? "; " + path + " stays: " + error.message() : "; " + path + " is removed";
  }
  Complain(message);
  return listed ? EXIT_OK : EXIT_BOARD;
}

// --link FILE: the link that plays the demo FILE in the page.
int PrintRunLink(const Options& options) {
  std::string link, error;
  if (!MakeRunLink(options.link_path,
                   options.link_base.empty() ? RUNGS_PAGE_URL : options.link_base, &link, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return EXIT_FILES;
  }
  std::printf("%s\n", link.c_str());
  return EXIT_OK;
}
