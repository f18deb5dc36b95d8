#include "shell/question_text.h"

namespace {

constexpr const char* kJapanese = "フルスクリーンにしますか？";

struct Translation {
  const char* language;
  const char* text;
};

// The page has the same table (web/page.js).
constexpr Translation kTranslations[] = {
    {"en", "Play in full screen?"},      {"de", "Im Vollbild spielen?"},
    {"fr", "Jouer en plein écran ?"},    {"es", "¿Jugar a pantalla completa?"},
    {"it", "Giocare a schermo intero?"}, {"nl", "Op volledig scherm spelen?"},
};

}  // namespace

std::string StartQuestionText(std::string_view language) {
  if (language == "ja") return kJapanese;
  const char* text = kTranslations[0].text;
  for (const Translation& translation : kTranslations) {
    if (language == translation.language) text = translation.text;
  }
  return std::string(kJapanese) + "\n" + text;
}
