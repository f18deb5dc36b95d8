// What the platform reads of the player's environment on Linux: where the
// saved scores live (the XDG rule) and the player's language.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/shell.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the test's length (unset for nullopt).
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ScoresFolderTest, FollowsTheXdgRule) {
  TempFolder temp;
  const std::string home = (temp.path() / "home").string();
  const std::string data = (temp.path() / "data").string();
  std::ofstream(temp.path() / "file") << "in the way";
  struct Case {
    std::optional<std::string> xdg_data_home, home;
    std::string folder;  // "" when there is none
  };
  const Case cases[] = {
      {data, home, data + "/rungs"},
      {"", home, home + "/.local/share/rungs"},               // empty: ignored
      {"relative/data", home, home + "/.local/share/rungs"},  // relative: ignored
      {std::nullopt, home, home + "/.local/share/rungs"},
      {std::nullopt, std::nullopt, ""},             // no home at all
      {(temp.path() / "file").string(), home, ""},  // a file in the way
  };
  for (const Case& c : cases) {
    ScopedVariable xdg("XDG_DATA_HOME", c.xdg_data_home);
    ScopedVariable home_variable("HOME", c.home);
    std::string reason;
    const std::string folder = ScoresFolder(&reason);
    EXPECT_EQ(folder, c.folder) << c.xdg_data_home.value_or("(unset)");
    if (folder.empty()) {
      EXPECT_FALSE(reason.empty());
    } else {
      EXPECT_TRUE(fs::is_directory(folder));
    }
  }
}

// The first locale variable that is set gives the language, as the C
// library takes it for messages.
TEST(PlayerLanguageTest, ComesFromTheLocale) {
  struct Case {
    std::optional<std::string> lc_all, lc_messages, lang;
    const char* language;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "de_DE.UTF-8", "de"},
      {std::nullopt, "fr_CA.UTF-8", "de_DE.UTF-8", "fr"},
      {"es_ES@euro", "fr_CA.UTF-8", "de_DE.UTF-8", "es"},
      {"", std::nullopt, "nl_NL", "nl"},  // an empty one is not set
      {std::nullopt, std::nullopt, "C.UTF-8", "en"},
      {std::nullopt, std::nullopt, "POSIX", "en"},
      {std::nullopt, std::nullopt, std::nullopt, "en"},
      {std::nullopt, std::nullopt, "ja_JP.UTF-8", "ja"},
  };
  for (const Case& c : cases) {
    ScopedVariable all("LC_ALL", c.lc_all);
    ScopedVariable messages("LC_MESSAGES", c.lc_messages);
    ScopedVariable lang("LANG", c.lang);
    EXPECT_EQ(PlayerLanguage(), c.language) << c.lang.value_or("(unset)");
  }
}

}  // namespace
