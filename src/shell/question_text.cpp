/*
 * Builds the start-up question: the Japanese alone for "ja", else with the translation on a second
 * line, English when none matches.
 */
#include "shell/question_text.h"

std::string StartQuestionText(std::string_view language) {
  if (language == QUESTION_LANGUAGE) return QUESTION_TEXT;
  const char* text = QUESTION_TRANSLATIONS[0].text;
  for (const QuestionTranslation& translation : QUESTION_TRANSLATIONS) {
    if (language == translation.language) text = translation.text;
  }
  return std::string(QUESTION_TEXT) + "\n" + text;
}
