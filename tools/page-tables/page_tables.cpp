// Writes the page's tables, tables.js: what the page's scripts must know as
// the program knows it (the replay viewer's speeds, the start-up question's
// words, the limits of a run's link and of a game's clock, the scores'
// folder, the picture's size), taken from the program's own tables, so that the page and the
// program agree by construction. The page's build takes the file from a
// native build, as it takes the pictures.
//
//   rungs_page_tables OUTPUT
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/platform.h"
#include "platform/sdl/system_web.h"
#include "shell/demo.h"
#include "shell/question_text.h"
#include "shell/replay_viewer.h"
#include "shell/run_link.h"

namespace {

nlohmann::ordered_json Tables() {
  nlohmann::ordered_json tables;
  tables["framesPerSecond"] = FRAMES_PER_SECOND;
  tables["latestClockSeconds"] = DEMO_MAX_CLOCK_SECONDS;
  tables["runLinkMaxBytes"] = RUN_LINK_MAX_BYTES;
  tables["scoresFolder"] = PAGE_SCORES_FOLDER;
  tables["pictureWidth"] = SCREEN_WIDTH;
  tables["pictureHeight"] = SCREEN_HEIGHT;

  nlohmann::ordered_json question;
  question["caption"] = QUESTION_CAPTION;
  question["language"] = QUESTION_LANGUAGE;
  question["text"] = QUESTION_TEXT;
  question["untranslated"] = QUESTION_TRANSLATIONS[0].language;
  for (const QuestionTranslation& translation : QUESTION_TRANSLATIONS) {
    question["translations"][translation.language] = translation.text;
  }
  tables["question"] = question;

  nlohmann::ordered_json speeds = nlohmann::ordered_json::array();
  for (const ViewerSpeed& speed : VIEWER_SPEEDS) {
    speeds.push_back({{"name", speed.name}, {"label", speed.label}});
  }
  tables["viewerSpeeds"] = speeds;
  tables["viewerNormalSpeed"] = VIEWER_NORMAL_SPEED;
  return tables;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rungs_page_tables OUTPUT\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << "// The program's tables that the page shares, written by the build from the\n"
         "// program's source (tools/page-tables). Not to be edited.\n"
         "'use strict';\n\n"
         "window.RungsTables = "
      << Tables().dump(2, ' ', true) << ";\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "rungs_page_tables: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
