// The page and the program agree by construction: the tables the build
// writes for the page (page/tables.js) are the program's own, and the page's
// scripts take what they share with the program from there, or ask the
// program, and keep no copies of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/settings.h"
#include "platform/sdl/system_web.h"
#include "shell/demo.h"
#include "shell/question_text.h"
#include "shell/replay_viewer.h"
#include "shell/run_link.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The object that tables.js gives window.RungsTables.
json PageTables() {
  const std::string text = ReadText(RUNGS_PAGE_TABLES);
  const std::string start = "window.RungsTables = ";
  const size_t at = text.find(start);
  const size_t end = text.rfind(';');
  if (at == std::string::npos || end == std::string::npos || end < at) return nullptr;
  return json::parse(text.substr(at + start.size(), end - at - start.size()), nullptr, false);
}

struct PageFile {
  std::string name;
  std::string text;  // as written
  std::string code;  // without its comments
};

// The page's own files (web/*.js and index.html; the tables are the
// build's), each also without its comments: a line's "//" after a space or
// at its start, and "/* ... */".
std::vector<PageFile> PageFiles() {
  std::vector<PageFile> files;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(fs::path(RUNGS_SOURCE_DIR) / "web")) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".js" && name != "index.html") continue;
    const std::string text = ReadText(entry.path());
    std::string code = std::regex_replace(text, std::regex(R"(/\*[^*]*\*+([^/*][^*]*\*+)*/)"), "");
    code = std::regex_replace(code, std::regex(R"((^|\s)//[^\n]*)"), "$1");
    files.push_back({name, text, code});
  }
  return files;
}

// What the page would say for a browser in `language`, by its rule over the
// tables (page.js): as the program says it (StartQuestionText) for the same
// language, a line each.
std::string PageQuestion(const json& question, const std::string& language) {
  const std::string text = question["text"];
  if (language == question["language"]) return text;
  const json& translations = question["translations"];
  const std::string shown =
      translations.contains(language) ? language : question["untranslated"].get<std::string>();
  return text + "\n" + translations[shown].get<std::string>();
}

TEST(PageTablesTest, TheTablesAreTheProgramsOwn) {
  const json tables = PageTables();
  ASSERT_TRUE(tables.is_object()) << RUNGS_PAGE_TABLES << " is not the page's tables";

  EXPECT_EQ(tables["framesPerSecond"], FRAMES_PER_SECOND);
  EXPECT_EQ(tables["latestClockSeconds"], DEMO_MAX_CLOCK_SECONDS);
  EXPECT_EQ(tables["runLinkMaxBytes"], RUN_LINK_MAX_BYTES);
  EXPECT_EQ(tables["scoresFolder"], PAGE_SCORES_FOLDER);
  EXPECT_EQ(tables["pictureWidth"], SCREEN_WIDTH);
  EXPECT_EQ(tables["pictureHeight"], SCREEN_HEIGHT);

  // The speeds: the page's list in the viewer's order, each told to the
  // page by the name the program gives it.
  const json& speeds = tables["viewerSpeeds"];
  ASSERT_EQ(speeds.size(), static_cast<size_t>(VIEWER_SPEED_COUNT));
  for (int speed = 0; speed < VIEWER_SPEED_COUNT; ++speed) {
    EXPECT_EQ(speeds[speed]["name"], ViewerSpeedName(speed));
    EXPECT_EQ(speeds[speed]["label"], VIEWER_SPEEDS[speed].label);
  }
  EXPECT_EQ(tables["viewerNormalSpeed"], VIEWER_NORMAL_SPEED);

  // The question, in every language either knows and in one neither does.
  const json& question = tables["question"];
  EXPECT_EQ(question["caption"], QUESTION_CAPTION);
  std::set<std::string> languages = {QUESTION_LANGUAGE, "xx"};
  for (const QuestionTranslation& translation : QUESTION_TRANSLATIONS) {
    languages.insert(translation.language);
  }
  for (const auto& [language, text] : question["translations"].items()) languages.insert(language);
  for (const std::string& language : languages) {
    EXPECT_EQ(PageQuestion(question, language), StartQuestionText(language)) << language;
  }
}

// No copy of a table's text or of a limit is written into the page's own
// files, nor the program's picture size or its score table's format: the
// page takes them from tables.js or asks the program (rungs_picture_box,
// rungs_scores).
TEST(PageTablesTest, ThePageKeepsNoCopyOfThem) {
  const json tables = PageTables();
  ASSERT_TRUE(tables.is_object());
  std::vector<std::string> texts;  // as they would be written by hand
  std::vector<std::string> numbers = {std::to_string(SCREEN_WIDTH), std::to_string(SCREEN_HEIGHT),
                                      "1 << 20"};
  std::vector<const json*> values = {&tables};
  while (!values.empty()) {
    const json* value = values.back();
    values.pop_back();
    if (value->is_structured()) {
      for (const json& inner : *value) values.push_back(&inner);
    } else if (value->is_string() && value->get<std::string>().size() >= 4) {
      texts.push_back(*value);
    } else if (value->is_number_integer() && value->get<int64_t>() >= 1000) {
      numbers.push_back(std::to_string(value->get<int64_t>()));
    }
  }
  texts.push_back("rungs-scores 1");  // the table's first line: read by the program alone
  ASSERT_GT(texts.size(), 10u);
  for (const PageFile& file : PageFiles()) {
    for (const std::string& text : texts) {
      EXPECT_EQ(file.text.find(text), std::string::npos) << file.name << " keeps " << text;
    }
    for (const std::string& number : numbers) {
      const std::regex written("(^|[^0-9.])" + number + "($|[^0-9])");
      EXPECT_FALSE(std::regex_search(file.code, written)) << file.name << " keeps " << number;
    }
  }
}

// The viewer's requests and the touch controls' actions cross to the program
// by its names for them: every name the page gives one (an upper-case
// constant of viewer.js or touch.js that holds a word) is the program's, and
// none is a number.
TEST(PageTablesTest, ThePageAsksByTheProgramsNames) {
  std::set<std::string> commands(std::begin(VIEWER_COMMAND_NAMES), std::end(VIEWER_COMMAND_NAMES));
  std::set<std::string> actions;
  for (const ActionRow& action : ACTIONS) actions.insert(action.saved);
  const std::map<std::string, std::pair<std::string, const std::set<std::string>*>> callers = {
      {"viewer.js", {"rungs_viewer", &commands}},
      {"touch.js", {"rungs_touch", &actions}},
  };
  const std::regex constant(R"(const ([A-Z][A-Z_]*) = ([^;]*);)");
  int checked = 0;
  for (const PageFile& file : PageFiles()) {
    if (!callers.count(file.name)) continue;
    const auto& [export_name, names] = callers.at(file.name);
    EXPECT_NE(file.code.find("'" + export_name + "', null, ['string', 'number']"),
              std::string::npos)
        << file.name << " does not ask " << export_name << " by name";
    int named = 0;
    for (std::sregex_iterator it(file.code.begin(), file.code.end(), constant), end; it != end;
         ++it) {
      const std::string name = (*it)[1], value = (*it)[2];
      EXPECT_FALSE(std::regex_match(value, std::regex(R"([-+]?[0-9][0-9.]*)")))
          << file.name << ": " << name << " is a number of the page's own";
      std::smatch quoted;
      if (!std::regex_match(value, quoted, std::regex("'([a-z][a-z-]*)'"))) continue;
      EXPECT_TRUE(names->count(quoted[1]))
          << file.name << ": " << name << " = " << value << " is no name of the program's";
      ++named;
    }
    EXPECT_GE(named, 6) << file.name;
    ++checked;
  }
  EXPECT_EQ(checked, 2);
}

}  // namespace
