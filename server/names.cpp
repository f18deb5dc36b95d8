#include "names.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

bool AllowedAt(UChar32 c, bool after_letter) {
  if (c == ' ' || c == '-' || c == '_') return true;
  const int8_t type = u_charType(c);
  switch (type) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_DECIMAL_DIGIT_NUMBER:
      return true;
    case U_NON_SPACING_MARK:
    case U_COMBINING_SPACING_MARK:
      return after_letter;  // a vowel sign or an accent belongs to its letter
    default:
      return false;
  }
}

}  // namespace

bool CleanName(const std::string& given, std::string* name, std::string* error) {
  // The text arrives as JSON, already checked to be UTF-8; a stray byte
  // would come out as U+FFFD, which is no letter.
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(given);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) {
    *error = "names cannot be checked here";
    return false;
  }
  icu::UnicodeString composed = nfc->normalize(text, status);
  if (U_FAILURE(status)) {
    *error = "the name is not text";
    return false;
  }
  int32_t start = 0;
  int32_t end = composed.length();
  while (start < end && composed.charAt(start) == ' ') ++start;
  while (end > start && composed.charAt(end - 1) == ' ') --end;
  composed = icu::UnicodeString(composed, start, end - start);
  const int32_t characters = composed.countChar32();
  if (characters == 0) {
    *error = "the name is empty";
    return false;
  }
  if (characters > NAME_MAX_CHARACTERS) {
    *error = "the name is longer than " + std::to_string(NAME_MAX_CHARACTERS) + " characters";
    return false;
  }
  bool after_letter = false;
  for (int32_t i = 0; i < composed.length(); i = composed.moveIndex32(i, 1)) {
    const UChar32 c = composed.char32At(i);
    if (!AllowedAt(c, after_letter)) {
      *error = "a name has letters, digits, spaces, '-' and '_' only";
      return false;
    }
    after_letter = u_isalpha(c) || (after_letter && (u_charType(c) == U_NON_SPACING_MARK ||
                                                     u_charType(c) == U_COMBINING_SPACING_MARK));
  }
  name->clear();
  composed.toUTF8String(*name);
  return true;
}
