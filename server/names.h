// Players' names on the board.
#pragma once

#include <string>

inline constexpr int NAME_MAX_CHARACTERS = 16;

// The name `given` as the board keeps it: spaces trimmed at both ends, in
// Unicode's composed form (NFC), 1 to NAME_MAX_CHARACTERS characters, each a
// letter (with its marks) or a digit of any script, a space, '-' or '_'.
// False, with the reason, when it is not such a name.
bool CleanName(const std::string& given, std::string* name, std::string* error);

// What the cleaned name `name` looks like, in UTF-8: each letter of another
// script that looks like a Latin letter taken as that letter, then the case
// folded, then Unicode's confusable skeleton (UTS #39, ICU's spoof checker).
// Two names with one skeleton are one name on the board: "Ada" and "ada", a
// Latin "Ada" and one written with a Cyrillic "А", "MAX" and one in Cyrillic
// capitals, "Zed" and one with a Greek capital Zeta. Empty when ICU cannot
// tell.
std::string NameSkeleton(const std::string& name);

// Whether a name of the skeleton `skeleton` is one the board keeps for its
// own words (admin, server, board...), whatever its letters look like.
bool ReservedName(const std::string& skeleton);

// A name's owner key: 128 bits from the system's random source, in 32
// hexadecimal digits. Given once to the player; the board keeps only its
// OwnerKeyHash.
std::string NewOwnerKey();

// The SHA-256 of `key`, in 64 hexadecimal digits.
std::string OwnerKeyHash(const std::string& key);
