// The shape of the source: only the platform's SDL backend talks to SDL, the
// folders include one another one way, top to bottom, and each part of the
// program sees only its own door into the platform.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

TEST(SeamTest, OnlyTheSdlBackendNamesSdl) {
  const fs::path src = fs::path(RUNGS_SOURCE_DIR) / "src";
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = entry.path().lexically_relative(src);
    if (relative.string().starts_with("platform/sdl/")) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    // The game's code never names SDL; the rest of the platform may speak
    // of it, but never includes it.
    const bool game = *relative.begin() != "platform";
    const std::regex sdl(game ? "SDL" : R"re(#\s*include\s*<SDL)re");
    EXPECT_FALSE(std::regex_search(text.str(), sdl)) << relative;
  }
}

// The folders stack one way: each includes only from the folders below it
// (and from itself). Player and objects stand side by side and never include
// each other; so do flow and the saved scores. The board's client stands
// between the saved scores and the program around the game.
TEST(SeamTest, FoldersIncludeOnlyDownwards) {
  const std::map<std::string, int> level = {
      {"shell", 7},   {"board", 6}, {"flow", 5}, {"scores", 5},   {"player", 4},
      {"objects", 4}, {"world", 3}, {"core", 2}, {"platform", 1},
  };
  const fs::path src = fs::path(RUNGS_SOURCE_DIR) / "src";
  const std::regex include_line(R"re(^\s*#\s*include\s*"([a-z_]+)/)re");
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = entry.path().lexically_relative(src);
    const std::string folder = relative.begin()->string();
    ASSERT_TRUE(level.count(folder)) << "a folder with no place in the order: " << folder;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch match;
      if (!std::regex_search(line, match, include_line)) continue;
      const std::string included = match[1];
      ASSERT_TRUE(level.count(included)) << relative << ":" << number << ": " << line;
      EXPECT_TRUE(included == folder || level.at(included) < level.at(folder))
          << relative << ":" << number << " includes against the order: " << line;
    }
  }
}

// Which of the platform's headers each part may include: the game its
// operations alone; the program around it also the shell's and the probe's
// doors and the shared files; a backend anything but the other backend.
TEST(SeamTest, EachPartSeesOnlyItsDoorIntoThePlatform) {
  const std::set<std::string> game = {"platform/platform.h"};
  const std::set<std::string> program = {"platform/platform.h", "platform/shell.h",
                                         "platform/probe.h", "platform/common/"};
  const std::map<std::string, std::set<std::string>> allowed = {
      {"core", game},
      {"world", game},
      {"objects", game},
      {"player", game},
      {"flow", game},
      {"shell", program},
      {"board", program},
      {"scores", program},
      {"platform/common", program},
      {"platform/sdl", {"platform/"}},
      {"platform/null", {"platform/"}},
  };
  const std::map<std::string, std::string> forbidden = {{"platform/sdl", "platform/null/"},
                                                        {"platform/null", "platform/sdl/"}};
  const fs::path src = fs::path(RUNGS_SOURCE_DIR) / "src";
  const std::regex include_line(R"re(^\s*#\s*include\s*"(platform/[^"]+)")re");
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = entry.path().lexically_relative(src);
    std::string part = relative.begin()->string();
    if (part == "platform" && relative.parent_path() != "platform") {
      part = relative.parent_path().string();
    }
    if (!allowed.count(part)) continue;  // the doors themselves
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch match;
      if (!std::regex_search(line, match, include_line)) continue;
      const std::string header = match[1];
      bool ok = false;
      for (const std::string& prefix : allowed.at(part)) ok = ok || header.starts_with(prefix);
      if (forbidden.count(part) && header.starts_with(forbidden.at(part))) ok = false;
      EXPECT_TRUE(ok) << relative << ":" << number << " reaches past its door: " << line;
    }
  }
}

// The network is the board's: only its HTTP unit includes libcurl, only the
// board reads JSON, and the platform includes neither, nor any HTTP library.
TEST(SeamTest, OnlyTheBoardTalksToTheNetwork) {
  const fs::path src = fs::path(RUNGS_SOURCE_DIR) / "src";
  const std::regex curl(R"re(^\s*#\s*include\s*<curl/)re");
  const std::regex json_or_http(
      R"re(^\s*#\s*include\s*<(nlohmann/|httplib|microhttpd|curl/|emscripten/fetch))re");
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = entry.path().lexically_relative(src);
    const bool board = *relative.begin() == "board";
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      if (std::regex_search(line, curl)) {
        EXPECT_EQ(relative, "board/curl_http.cpp") << number << ": " << line;
      } else if (std::regex_search(line, json_or_http)) {
        EXPECT_TRUE(board) << relative << ":" << number << ": " << line;
      }
    }
  }
}

// Draws only read the state. The game's drawing lives in each folder's
// render.cpp, whose routines are handed the state as `const GameState&`: a
// render unit never names the global `game` (nor casts the const away), so
// the compiler refuses any write to the state from a draw. Everywhere else in
// the game a routine named Draw... is only called, never defined.
TEST(SeamTest, DrawsLiveInRenderUnitsThatOnlyReadTheState) {
  const fs::path src = fs::path(RUNGS_SOURCE_DIR) / "src";
  const std::regex draw_definition(R"re(^[A-Za-z_][^=;(]*[\s*&]Draw[A-Z]\w*\()re");
  const std::regex writable_state(R"re(\b(game|const_cast)\b)re");
  int render_units = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = entry.path().lexically_relative(src);
    if (*relative.begin() == "platform") continue;  // the platform's own drawing operations
    const bool render_unit = relative.stem() == "render";
    if (render_unit && relative.extension() == ".cpp") ++render_units;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const std::string code = line.substr(0, line.find("//"));
      if (render_unit) {
        EXPECT_FALSE(std::regex_search(code, writable_state))
            << relative << ":" << number << " reaches the state past the draw's const: " << line;
      } else if (relative.extension() == ".cpp") {
        EXPECT_FALSE(std::regex_search(code, draw_definition))
            << relative << ":" << number << " defines a draw outside a render unit: " << line;
      }
    }
  }
  EXPECT_EQ(render_units, 3) << "the world's, the figure's and the scenes' drawing";
}

// Each unit of the platform keeps its state in one variable of its own (a
// struct that its start and end reset whole); the rest at file scope is
// constant. Only a backend's platform.cpp also holds what its units share.
TEST(SeamTest, EachPlatformUnitKeepsItsStateInOneVariable) {
  const fs::path platform = fs::path(RUNGS_SOURCE_DIR) / "src" / "platform";
  // A declaration at file scope that is neither constant nor a function, a
  // type or an alias: a variable.
  const std::regex variable(
      R"re(^(?!constexpr |const |using |namespace |struct |class |extern |static_assert|template|return )[A-Za-z_][\w:<>, *&\[\]]*[\s*&]([a-z_]\w*)(\[[^\]]*\])?\s*(=[^()]*)?;$)re");
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(platform)) {
    if (entry.path().extension() != ".cpp") continue;
    std::ifstream in(entry.path());
    std::string line;
    std::vector<bool> open;  // the braces open here: true for a namespace's
    std::set<std::string> variables;
    bool in_comment = false;
    while (std::getline(in, line)) {
      if (in_comment) {
        const size_t end = line.find("*/");
        if (end == std::string::npos) continue;
        line = line.substr(end + 2);
        in_comment = false;
      }
      if (const size_t start = line.find("/*"); start != std::string::npos) {
        in_comment = line.find("*/", start) == std::string::npos;
        line = line.substr(0, start);
      }
      if (const size_t comment = line.find("//"); comment != std::string::npos) {
        line = line.substr(0, comment);
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      const bool file_scope = std::find(open.begin(), open.end(), false) == open.end();
      std::smatch match;
      if (file_scope && std::regex_match(line, match, variable)) variables.insert(match[1]);
      const bool is_namespace = line.starts_with("namespace");
      for (const char c : line) {
        if (c == '{') open.push_back(is_namespace);
        if (c == '}' && !open.empty()) open.pop_back();
      }
    }
    const std::string unit = entry.path().lexically_relative(platform).string();
    if (unit == "sdl/platform.cpp") variables.erase("platform");
    if (unit == "null/platform.cpp") variables.erase("null_platform");
    EXPECT_LE(variables.size(), 1u)
        << unit << " keeps state in " << testing::PrintToString(variables);
  }
}
