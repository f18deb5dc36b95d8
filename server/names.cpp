#include "names.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

#include <array>
#include <stdexcept>
#include <string_view>

#include "fair.h"

namespace {

// The names the board keeps for itself, compared by their skeletons: no
// player is to look like its operator or the program.
constexpr std::array<std::string_view, 11> kReservedNames = {
    "admin",    "administrator", "root",   "rungs",     "server", "board",
    "operator", "moderator",     "system", "anonymous", "null",
};

// The spoof checker, made once: its checks are safe to call from any
// thread once it is made.
const USpoofChecker* SpoofChecker() {
  static const USpoofChecker* const checker = [] {
    UErrorCode status = U_ZERO_ERROR;
    USpoofChecker* made = uspoof_open(&status);
    return U_SUCCESS(status) ? made : nullptr;
  }();
  return checker;
}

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

std::string NameSkeleton(const std::string& name) {
  const USpoofChecker* checker = SpoofChecker();
  if (checker == nullptr) return {};
  UErrorCode status = U_ZERO_ERROR;
  const auto skeleton_of = [&](const icu::UnicodeString& text) {
    icu::UnicodeString skeleton;
    uspoof_getSkeletonUnicodeString(checker, 0, text, skeleton, &status);
    return skeleton;
  };
  const auto ascii = [](const icu::UnicodeString& text) {
    for (int32_t i = 0; i < text.length(); ++i) {
      if (text.charAt(i) >= 0x80) return false;
    }
    return true;
  };
  // A letter of another script that looks like a Latin one is that letter
  // before the case is folded: a Cyrillic "А" is an "a" as its small letter
  // is, and a Greek capital Zeta a "Z", though its small letter looks like
  // no "z". The Latin letters stay as they are ("I" is an "i", not the "l"
  // it looks like).
  const icu::UnicodeString given = icu::UnicodeString::fromUTF8(name);
  icu::UnicodeString latin;
  for (int32_t i = 0; i < given.length(); i = given.moveIndex32(i, 1)) {
    const UChar32 c = given.char32At(i);
    if (c < 0x80) {
      latin.append(c);
      continue;
    }
    const icu::UnicodeString small = skeleton_of(icu::UnicodeString(u_tolower(c)));
    const icu::UnicodeString itself = skeleton_of(icu::UnicodeString(c));
    latin.append(ascii(small) ? small : ascii(itself) ? itself : icu::UnicodeString(c));
  }
  latin.foldCase();
  const icu::UnicodeString skeleton = skeleton_of(latin);
  if (U_FAILURE(status)) return {};
  std::string text;
  skeleton.toUTF8String(text);
  return text;
}

bool ReservedName(const std::string& skeleton) {
  for (const std::string_view word : kReservedNames) {
    if (skeleton == NameSkeleton(std::string(word))) return true;
  }
  return false;
}

std::string NewOwnerKey() {
  return RandomHex(16);
}

std::string OwnerKeyHash(const std::string& key) {
  return Sha256Hex(key);
}
