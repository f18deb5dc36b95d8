// The start-up question's words: its Japanese text, and below it the same
// question in the player's language (English where there is no
// translation), so that a player who reads no Japanese knows what is asked.
#pragma once

#include <string>
#include <string_view>

inline constexpr const char* QUESTION_CAPTION = "フルスクリーン確認";

// `language` is a two-letter code ("de"), as PlayerLanguage gives.
std::string StartQuestionText(std::string_view language);
