// The start-up question's words: its Japanese text, and below it the same
// question in the player's language (English where there is no
// translation), so that a player who reads no Japanese knows what is asked.
// The page asks it with these words too.
#pragma once

#include <string>
#include <string_view>

inline constexpr const char* QUESTION_CAPTION = "フルスクリーン確認";
inline constexpr const char* QUESTION_LANGUAGE = "ja";  // the question's own: no translation below
inline constexpr const char* QUESTION_TEXT = "フルスクリーンにしますか？";

struct QuestionTranslation {
  const char* language;  // a two-letter code, as PlayerLanguage gives
  const char* text;
};
// The first is the one for a language not among them.
inline constexpr QuestionTranslation QUESTION_TRANSLATIONS[] = {
    {"en", "Play in full screen?"},      {"de", "Im Vollbild spielen?"},
    {"fr", "Jouer en plein écran ?"},    {"es", "¿Jugar a pantalla completa?"},
    {"it", "Giocare a schermo intero?"}, {"nl", "Op volledig scherm spelen?"},
};

// `language` is a two-letter code ("de"), as PlayerLanguage gives.
std::string StartQuestionText(std::string_view language);
