// The start-up question in Japanese, and below it in the player's language.
#include "shell/question_text.h"

#include <gtest/gtest.h>

namespace {

TEST(QuestionText, JapaneseThenThePlayersLanguage) {
  const std::string japanese = "フルスクリーンにしますか？";
  struct Case {
    const char* language;
    std::string text;
  };
  const Case cases[] = {
      {"en", japanese + "\nPlay in full screen?"},
      {"de", japanese + "\nIm Vollbild spielen?"},
      {"fr", japanese + "\nJouer en plein écran ?"},
      {"xx", japanese + "\nPlay in full screen?"},  // no translation: English
      {"", japanese + "\nPlay in full screen?"},
      {"ja", japanese},  // once is enough
  };
  for (const Case& c : cases) EXPECT_EQ(StartQuestionText(c.language), c.text) << c.language;
}

}  // namespace
