// The page lists the saved scores beside the picture (web/page.js) as the
// game reads them: it asks the program for the table, as JSON, whenever the
// folder changed (a game saved, or another tab of the page did).
#include <emscripten.h>

#include <string>

#include "platform/shell.h"
#include "scores/score_book.h"

extern "C" EMSCRIPTEN_KEEPALIVE const char* rungs_scores() {
  static std::string table;
  std::string reason;
  const std::string folder = ScoresFolder(&reason);
  table = folder.empty() ? "[]" : ScoreTableJson(folder);
  return table.c_str();
}
